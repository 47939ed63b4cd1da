// SPDX-FileCopyrightText: The Pellory developers
// SPDX-License-Identifier: Apache-2.0
#include "base/configuration.h"
#include "base/redaction.h"
#include "credentials.h"
#include "net/s3/documents.h"
#include "net/s3/endpoint.h"
#include "net/s3/resource.h"
#include "streamcontent.h"

class S3ProtocolTest : public QObject
{
    Q_OBJECT
private slots:
    void endpoints();
    void listings();
    void listingsInPieces();
    void addressParts();
    void harmless();
    void reports();
    void isLinear();
};

void S3ProtocolTest::endpoints()
{
    const std::tuple<const char *, const char *, const char *, std::string> rows[] = {
        {"s3.amazonaws.com", "media", "eu-west-1", "https://media.s3.eu-west-1.amazonaws.com"},
        {"s3.amazonaws.com", "my.media", "eu-west-1", "https://s3.eu-west-1.amazonaws.com"},
        {"S3.Eu-West-1.amazonaws.com", "media", "", "https://media.s3.eu-west-1.amazonaws.com"},
        {"evilamazonaws.com", "media", "us-east-1", "https://evilamazonaws.com"},
        {"[::1]:9000", "media", "", "http://[::1]:9000"},
        {"127.evil.org", "media", "", "https://127.evil.org"},
        {"HTTP://nas.local:80", "media", "", "http://nas.local"},
    };
    for (const auto &[site, bucket, region, expected] : rows) {
        const hq::S3Endpoint endpoint = hq::s3Endpoint(site, bucket, region);
        QVERIFY2(endpoint.scheme + "://" + endpoint.host == expected, site);
    }
    // Only the provider's own hosts tell a region that is believed.
    QVERIFY(hq::regionOfHost("https://M.a.S3-EU-West-1.Amazonaws.com:443") == "eu-west-1");
    QVERIFY(hq::regionOfHost("s3.dualstack.eu-west-1.amazonaws.com") == "eu-west-1");
    for (const char *host :
         {"media.s3.amazonaws.com", "s3.website.amazonaws.com", "s3.eu-west-1.evilamazonaws.com",
          "s3.eu-west-1.amazonaws.com.evil.example", "s3.eu-west-1.x.amazonaws.com", ""})
        QVERIFY2(hq::regionOfHost(host).empty(), host);
    // The lines of a bucket's entry file are read as its source is, blanks around the name aside.
    const QString file = QString::fromStdString(hq::configDirectory() + "b.csv");
    for (const auto &[entry, region] :
         {std::pair("# AWSRegion=x-1\nAWSRegion = us-west-2\r\nAWSSite=s3.b", "us-west-2"),
          {"#AWSRegion=eu-north-1\n%AWSRegion=eu-north-1", "us-east-1"},
          {"MyRegion=x-1\nSecretKey=AWSRegion=x-2", "x-1"}}) {
        QVERIFY(fill(file, entry));
        hq::S3Resource bucket(*hq::S3Address::parse("s3://AK:SK@nas.local/b"), "");
        const QString sent = QString::fromStdString(bucket.request({}).headers.back());
        QVERIFY2(sent.contains(QString("/%1/s3/aws4").arg(region)), sent.toUtf8());
    }
}

// Names joined by "|", or token or last name of a page that goes on; "!" when it is no listing.
static QString readListing(const QByteArray &xml)
{
    const auto listing = hq::parseS3Listing(xml.toStdString());
    if (!listing)
        return "!";
    if (listing->isTruncated)
        return QString::fromStdString(listing->nextToken + ">" + listing->last);
    QStringList names;
    for (const auto &entry : listing->entries)
        names << QString::fromStdString(entry.name);
    return names.join('|');
}

// A listing of the parts, whose "*" and "/" lead the names of objects and folders.
static QByteArray page(const QByteArray &parts)
{
    QByteArray xml = "<?xml version='1.0'?><ListBucketResult xmlns='http://x/doc/'>";
    for (const QByteArray &part : parts.split(' ')) {
        if (part.startsWith('*'))
            xml += "<Contents><Key>" + part.mid(1) + "</Key><Size>1</Size></Contents>";
        else if (part.startsWith('/'))
            xml += "<CommonPrefixes><Prefix>" + part.mid(1) + "</Prefix></CommonPrefixes>";
        else
            xml += part;
    }
    return xml + "</ListBucketResult>";
}

void S3ProtocolTest::listings()
{
    const QByteArray url = "<EncodingType>url</EncodingType> ";
    const QByteArray more = "<IsTruncated>true</IsTruncated> ";
    const QByteArray marker = " <NextMarker>a+b</NextMarker>";
    QByteArray attributes; // as many as may stand in one tag
    for (int i = 0; i < 32; ++i)
        attributes += "\ta" + QByteArray::number(i) + "=''";
    const std::pair<QByteArray, const char *> rows[] = {
        {page("<x" + attributes + "/> *a"), "a"},
        {page("<x\tb=''" + attributes + "/> *a"), "!"},
        {page("<x\tb='" + QByteArray(17'000, 'b') + "'/> *a"), "!"},
        {page("*B *c /b/ /é/"), "B|b/|c|é/"},       // merged in byte order
        {page("*a+b%2Bc%20%25 " + url), "a b+c %"}, // wherever the response says so
        {page("*a+b%20"), "a+b%20"},
        {page(url + "*a%0Ab%zz%4"), "a\nb%zz%4"},
        {page(url + more + "<NextContinuationToken>%2B+</NextContinuationToken>"), "%2B+>"},
        {page("*b%20 " + url + more + "/a/"), ">b "}, // behind the last of both
        {page(url + more + "*a+b *c" + marker), ">a b"},
        {page(url + more + "*a%2Bb" + marker), ">a+b"}, // not encoded as it should be
        {"<Error><Code>SlowDown</Code></Error>", "!"},
        {"<!DOCTYPE x [<!ENTITY e 'k'>]>" + page("*&e;").mid(21), "!"},
        {page("*" + QByteArray(100'000, 'a')), "!"},
        {page(QByteArray("<a>").repeated(16) + QByteArray("</a>").repeated(16)), "!"},
    };
    for (const auto &[xml, expected] : rows)
        QVERIFY2(readListing(xml) == expected, xml.left(200) + ": " + readListing(xml).toUtf8());
}

// A document is read in pieces of 16 KiB: each byte of the names is once the last of a piece.
void S3ProtocolTest::listingsInPieces()
{
    const QByteArray xml = page("*é&amp;\U0001f600 <!--> --> /<![CDATA[a/]]>");
    const int start = xml.indexOf("<Contents>");
    for (int at = start; at < xml.size(); ++at) {
        const QByteArray padded = QByteArray(xml).insert(start, QByteArray(16 * 1024 - at, ' '));
        QVERIFY2(readListing(padded) == "a/|é&\U0001f600", QByteArray::number(at));
    }
}

void S3ProtocolTest::addressParts()
{
    // Bucket, folder, name, region, key, secret, site. The first "@" counts, where no dot is
    // behind.
    const QByteArray longBucket = "s3://A:S@h/" + QString(300, QChar(0xe9)).toUtf8() + "/k";
    const std::pair<QByteArray, QString> rows[] = {
        {"s3://AK:S/K@s3.eu-west-1.amazonaws.com/b/d/e/f.mxf",
         "b|d/e|f.mxf|eu-west-1|AK|S/K|s3.eu-west-1.amazonaws.com"},
        {"s3://AK:SK@nas.local/b/x@y.org/k@l", "b|x@y.org|k@l||AK|SK|nas.local"},
        {"s3://AK:SK@http://nas:9000/b/k", "b||k||AK|SK|http://nas:9000"},
        {"s3://AK:S@x/K@LOCALHOST/b/k", "b||k||AK|S@x/K|LOCALHOST"},
        {"s3://AK:S@K@[::1]:9000/b/k", "b||k||AK|S@K|[::1]:9000"},
        {"s3://:@a.b\\bucket\\d\\k?#%", "bucket|d|k?#%||||a.b"},
        {longBucket, QString(127, QChar(0xe9)) + "||k||A|S|h"}, // 255 bytes fit
        {"C:\\media\\a.mxf", "|C:\\media|a.mxf||||"},
        // Without their credentials; a malformed one gives nothing away.
        {"https://user:word@host.org/d/f.mxf?X-Amz-Signature=1", "|https://host.org/d|f.mxf||||"},
        {"s3://AK:SK", "||||||"},
        {"s3://AK:SK@ho st.org/b", "||||||"},
        {"s3://AK:S\x1fK@h.org/b", "||||||"},
    };
    for (const auto &[address, expected] : rows) {
        char bucket[256], folder[4096], name[4096], region[64], key[1512], secret[1512], site[1512];
        hqOSAwsParse(address, bucket, folder, name, region, key, secret, site);
        const QStringList parts{bucket, folder, name, region, key, secret, site};
        QCOMPARE(parts.join('|'), expected);
    }
}

template <typename Function>
static void check(const char *table, Function function)
{
    for (const QString &line : QString(table).split('\n', Qt::SkipEmptyParts)) {
        const QString given = line.section(" -> ", 0, 0);
        QCOMPARE(given + " -> " + QString::fromStdString(function(given.toStdString())), line);
    }
}

// What is shown, behind a "!" where a stream file of it is to be its owner's alone.
void S3ProtocolTest::harmless()
{
    check(R"(
C:\media\key=5@b:c.mxf -> C:\media\key=5@b:c.mxf
https://h.org:8443/Basic%20Training/keyframe?limit=300 -> https://h.org:8443/Basic%20Training/keyframe?limit=300
s3://:@h.org/b/k -> s3://:***@h.org/b/k
S3://AK:ab/S@e'"<> :S@127.0.0.1:8080\b\x@y.z -> !S3://AK:***@127.0.0.1:8080\b\x@y.z
s3://AK:S@x.y//S@h.org/b -> !s3://AK:***@h.org/b
https//u:S@h.org/x -> https//***@h.org/x
https//h.org/x@y -> https//h.org/x@y
s3://AK:S@http://nas:9000/b/k?X-Amz-Signature=S&a=b -> !s3://AK:***@http://nas:9000/b/k?X-Amz-Signature=***&a=b
/out\s3://AK:S@h.org/b.stream -> !/out\s3://AK:***@h.org/b.stream
https://u's er:"<S>@h.org/x@y -> !https://***@h.org/x@y
tamss://user:S@h.org/Prod/flows/1 -> !tamss://***@h.org/Prod/flows/1
https://DOMAIN\user:S@h.org/x -> !https://***@h.org/x
https://h.org/x?key=S&~hmac=S&limit=301&S&S=#access_token=S -> !https://h.org/x?key=***&~hmac=***&limit=***&***&***#***
https://h.org/hdnts=exp=1~hmac=S?u=https%3A//u:S@h/ -> !https://h.org/hdnts=***?u=***
https://h.org/?u=https%3A%2F%2Fu:S@h.org -> !https://h.org/?u=***)",
          [](const std::string &address) {
              return (hq::holdsCredentials(address) ? "!" : "") + hq::harmlessAddress(address);
          });
    QCOMPARE(hq::harmlessAddress(
                 "\x1b\n\xc2\x85\xe2\x80\xae\xf3\xa0\x80\x81\xff\xed\xa0\x80\xc0\xaf\xc3"),
             std::string("\\x1b\\x0a\\x85\\u202e\\U000e0001\\xff\\xed\\xa0\\x80\\xc0\\xaf\\xc3"));
}

// What others say, alone and about an address.
void S3ProtocolTest::reports()
{
    check(R"(
from s3://A:S@a.b/k, s3://B:S S@c.d/k s3://C:S -> from s3://A:***@c.d/k s3://C:***
<s3://A:***@h.org/x@y> <https://h.org:80/x@y> -> <s3://A:***@h.org/x@y> <https://h.org:80/x@y>
https://us'er:pa/S@h.org:1/x -> https://***@h.org:1/x
X-Amz-Credential=S%2F&sig=S #x key=S auth%3DS -> X-Amz-Credential=***&sig=*** #x key=*** auth%3D***
authorization: AWS4 Signature=S S -> authorization: ***
sent Bearer S.S-S_ on -> sent Bearer *** on
{"id_token": "S\"S\"", "a":3,\"jwt\":\"S", -> {"id_token": "***", "a":3,\"jwt\":\"***",
client_secret=S&scope=a pwd='S S' -> client_secret=***&scope=a pwd='***'
3 tokens, the token, code: 403, signed=b -> 3 tokens, the token, code: 403, signed=b)",
          hq::redact);
    const char *text = "no /x?v=Value1+2 for 'ann', Pass/word9, cut in Pass%2Fword";
    QCOMPARE(hq::harmlessReport(text, "https://ann:Pass%2Fword9@h.org/x?v=Value1+2#Frag"),
             std::string("no /x?v=*** for 'ann', ***, cut in ***%***"));
}

// A quadratic redaction would meet the test's time limit, which is short for that.
void S3ProtocolTest::isLinear()
{
    for (const char *part :
         {"s3://", "s3://a:b@c.d@", "@", "token=\"", "https://@", "s3://a:@a.b.c.d.", "token:\\\"",
          "<token>", "a:", "=&", "://u:p@", "%3d"}) {
        const auto text = QByteArray(part).repeated(1'000'000 / int(qstrlen(part))).toStdString();
        QVERIFY(!hq::redact(text).empty() && !hq::harmlessAddress(text).empty());
        hq::holdsCredentials(text);
    }
}

PELLORY_TEST_MAIN(S3ProtocolTest, QCoreApplication)
#include "tst_s3protocol.moc"
