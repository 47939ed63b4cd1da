// SPDX-FileCopyrightText: The Pellory developers
// SPDX-License-Identifier: Apache-2.0
#include "hqutil.h"
#include "net/s3documents.h"
#include "net/s3resource.h"
#include "testmain.h"
#include "transfer.h"

#include <curl/curl.h>

#include <tuple>

using hq::NameValues;

namespace {
const char *const kEmptyHash = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
const char *const kPutHash = "44ce7dd67c959e0d3524ffac1771dfbba87d2b6b4b4e99e42034a8b803f8b072";
const char *const kDate = "Fri, 24 May 2013 00:00:00 GMT";
} // namespace

class S3ProtocolTest : public QObject
{
    Q_OBJECT
private slots:
    void publishedSignatures();
    void endpoints();
    void regionsOfHosts();
    void listings();
    void listingsInPieces();
    void addressParts();
    void longPartsAreCut();
};

// The examples that the S3 documentation publishes with their signatures.
void S3ProtocolTest::publishedSignatures()
{
    // The signatures are those that begin so.
    const std::tuple<const char *, const char *, const char *, const char *, NameValues, NameValues>
        rows[] = {
            {"GET", "test.txt", kEmptyHash, "f0e8bdb87c964420", {}, {{"range", "bytes=0-9"}}},
            {"PUT",
             "test$file.text",
             kPutHash,
             "98ad721746da40c6",
             {},
             {{"date", kDate}, {"x-amz-storage-class", "REDUCED_REDUNDANCY"}}},
            {"GET", "", kEmptyHash, "fea454ca298b7da1", {{"lifecycle", ""}}, {}},
            {"GET", "", kEmptyHash, "34b48302e7b5fa45", {{"prefix", "J"}, {"max-keys", "2"}}, {}}};
    for (const auto &[method, key, payloadHash, signature, query, headers] : rows) {
        hq::SigningInput input;
        input.method = method;
        input.path = "/" + hq::percentEncoded(key, true);
        input.query = hq::canonicalQuery(query);
        input.headers = {{"host", "examplebucket.s3.amazonaws.com"},
                         {"x-amz-content-sha256", payloadHash},
                         {"x-amz-date", "20130524T000000Z"}};
        input.headers.insert(input.headers.end(), headers.begin(), headers.end());
        input.payloadHash = payloadHash;
        input.accessKey = "AKIAIOSFODNN7EXAMPLE";
        input.secret = "wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY";
        input.region = "us-east-1";
        input.time = curl_getdate(kDate, nullptr);
        const QString header = QString::fromStdString(hq::authorization(input));
        QVERIFY2(header.contains(QString("Signature=") + signature), signature);
    }
}

void S3ProtocolTest::endpoints()
{
    const std::tuple<const char *, const char *, const char *, std::string> rows[] = {
        {"s3.amazonaws.com", "media", "us-east-1", "https://media.s3.amazonaws.com"},
        {"s3.amazonaws.com", "media", "eu-west-1", "https://media.s3.eu-west-1.amazonaws.com"},
        {"s3.amazonaws.com", "my.media", "eu-west-1", "https://s3.eu-west-1.amazonaws.com"},
        {"s3.amazonaws.com", "ab", "us-east-1", "https://s3.amazonaws.com"},
        {"S3.Eu-West-1.amazonaws.com", "media", "", "https://media.s3.eu-west-1.amazonaws.com"},
        {"evilamazonaws.com", "media", "us-east-1", "https://evilamazonaws.com"},
        {"127.0.0.1:8080", "media", "eu-west-1", "http://127.0.0.1:8080"},
        {"[::1]:9000", "media", "", "http://[::1]:9000"},
        {"127.evil.org", "media", "", "https://127.evil.org"},
        {"HTTP://nas.local:80", "media", "", "http://nas.local"},
    };
    for (const auto &[site, bucket, region, expected] : rows) {
        const hq::S3Endpoint endpoint = hq::s3Endpoint(site, bucket, region);
        QVERIFY2(endpoint.scheme + "://" + endpoint.host == expected, site);
    }
}

// Only the provider's own hosts are believed.
void S3ProtocolTest::regionsOfHosts()
{
    const std::pair<const char *, std::string> rows[] = {
        {"s3.eu-west-1.amazonaws.com", "eu-west-1"},
        {"https://S3-EU-West-1.Amazonaws.com:443", "eu-west-1"},
        {"my.media.s3.dualstack.ap-southeast-2.amazonaws.com", "ap-southeast-2"},
        {"media.s3-us-gov-west-1.amazonaws.com", "us-gov-west-1"},
    };
    for (const auto &[host, region] : rows)
        QVERIFY2(hq::regionOfHost(host) == region, host);
    for (const char *host :
         {"s3.amazonaws.com", "media.s3.amazonaws.com", "eu-west-1.amazonaws.com", "amazonaws.com",
          "s3.website.amazonaws.com", "xs3.eu-west-1.amazonaws.com", "s3.eu-west-1.evil.example",
          "s3.eu-west-1.evilamazonaws.com", "s3.eu-west-1.amazonaws.com.evil.example",
          "s3.eu-west-1.x.amazonaws.com", "s3.eu-central-1.other.example", ""})
        QVERIFY2(hq::regionOfHost(host).empty(), host);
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

// "*key" stands for an object, "/prefix" for a folder, anything else for itself.
static QByteArray result(const QByteArrayList &content)
{
    QByteArray xml = "<?xml version='1.0'?><ListBucketResult xmlns='http://x/doc/'>";
    for (const QByteArray &part : content) {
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
    const QByteArray url = "<EncodingType>url</EncodingType>";
    const QByteArray goesOn = "<IsTruncated>true</IsTruncated>";
    const QByteArray marker = "<NextMarker>a+b</NextMarker>";
    const auto attributes = [](int count, int size) {
        QByteArray text = "<x";
        for (int i = 0; i < count; ++i)
            text += " a" + QByteArray::number(i) + "='" + QByteArray(size, 'v') + "'";
        return result({"*k", text + "/>"});
    };
    const auto nested = [](int depth) {
        return result({QByteArray("<a>").repeated(depth), QByteArray("</a>").repeated(depth)});
    };
    const std::pair<QByteArray, const char *> rows[] = {
        {result({"*B", "*c", "/b/", "/é/"}), "B|b/|c|é/"}, // merged in byte order
        {result({"*a+b%2Bc%20%25", url}), "a b+c %"},      // wherever the answer says so
        {result({"*a+b%20"}), "a+b%20"},
        {result({url, "*a%0Ab%zz%4"}), "a\nb%zz%4"},
        {result({url, goesOn, "<NextContinuationToken>%2B+</NextContinuationToken>"}), "%2B+>"},
        {result({"*b%20", url, goesOn, "/a/"}), ">b "}, // behind the last of both
        {result({url, goesOn, "*a+b", "*c", marker}), ">a b"},
        {result({url, goesOn, "*a%2Bb", marker}), ">a+b"}, // not encoded as it should be
        {result({goesOn, "*a", marker}), ">a"},
        {result({goesOn, marker}), ">a+b"},
        {result({"*", "<Contents/>", "/", "*a"}), "a"},
        {"<ListAllMyBucketsResult><Owner><ID>1</ID></Owner><Buckets><Bucket><Name>m</Name></Bucket>"
         "<Bucket/></Buckets></ListAllMyBucketsResult>",
         "m/"},
        {result({"*a"}).chopped(19), "!"},
        {result({"<Contents></Key>"}), "!"},
        {"<Error><Code>SlowDown</Code></Error>", "!"},
        {"hello", "!"},
        {"", "!"},
        {"<!DOCTYPE x [<!ENTITY e 'k'>]>" + result({"*&e;"}).mid(21), "!"},
        {attributes(32, 500), "k"},
        {attributes(33, 1), "!"},
        {attributes(1, 16'370), "k"},
        {attributes(1, 16'390), "!"},
        {result({"*k", "<x " + QByteArray(100'000, 'a')}), "!"},
        {result({"*" + QByteArray(100'000, 'a')}), "!"},
        {nested(15), ""},
        {nested(16), "!"},
    };
    for (const auto &[xml, expected] : rows)
        QVERIFY2(readListing(xml) == expected, xml.left(200) + ": " + readListing(xml).toUtf8());
    // Reading ends where the thread is stopped.
    const hq::StopToken token;
    const hq::ScopedStopToken scope(token);
    token.stop();
    QCOMPARE(readListing(result({"*a"})), QString("!"));
}

// A document is read in pieces of 16 KiB: each byte of the names is once the last of a piece.
void S3ProtocolTest::listingsInPieces()
{
    const QByteArray page =
        result({"*é&amp;\U0001f600", "<!-- > --><x a='>'/>", "/<![CDATA[a/]]>"});
    const int start = page.indexOf("<Contents>");
    for (int at = start; at < page.size(); ++at) {
        const QByteArray padded = QByteArray(page).insert(start, QByteArray(16 * 1024 - at, ' '));
        QVERIFY2(readListing(padded) == "a/|é&\U0001f600", QByteArray::number(at));
    }
}

void S3ProtocolTest::addressParts()
{
    // bucket|folder|name|region|key|secret|site
    const std::pair<const char *, const char *> rows[] = {
        {"s3://AK:S/K@s3.eu-west-1.amazonaws.com/b/d/e/f.mxf",
         "b|d/e|f.mxf|eu-west-1|AK|S/K|s3.eu-west-1.amazonaws.com"},
        {"s3://AK:SK@localhost/b/d/", "b||d||AK|SK|localhost"},
        {"s3://AK:SK@localhost/b", "b||||AK|SK|localhost"},
        {"C:\\media\\a.mxf", "|C:\\media|a.mxf||||"},
        // Without their credentials; a malformed one gives nothing away.
        {"https://user:word@host.org/d/f.mxf?X-Amz-Signature=1", "|https://host.org/d|f.mxf||||"},
        {"https://user:wo/rd@host.org/f.mxf", "|https://host.org|f.mxf||||"},
        {"s3://AK:SK", "||||||"},
    };
    for (const auto &[address, expected] : rows) {
        char bucket[256], folder[4096], name[4096], region[64], key[1512], secret[1512], site[1512];
        hqOSAwsParse(address, bucket, folder, name, region, key, secret, site);
        const QStringList parts{bucket, folder, name, region, key, secret, site};
        QVERIFY2(parts.join('|') == expected, address);
    }
}

void S3ProtocolTest::longPartsAreCut()
{
    // 255 bytes fit; two-byte characters leave room for 127 of them.
    const QByteArray address = "s3://A:S@localhost/" + QString(300, QChar(0xe9)).toUtf8() + "/k";
    char bucket[257], rest[4096];
    bucket[256] = '#';
    hqOSAwsParse(address.constData(), bucket, rest, rest, rest, rest, rest, rest);
    QCOMPARE(QString::fromUtf8(bucket), QString(127, QChar(0xe9)));
    QCOMPARE(bucket[256], '#');
}

PELLORY_TEST_MAIN(S3ProtocolTest, QCoreApplication)
#include "tst_s3protocol.moc"
