// SPDX-FileCopyrightText: The Pellory developers
// SPDX-License-Identifier: Apache-2.0
#include "hqutil.h"
#include "net/s3documents.h"
#include "net/s3resource.h"
#include "testmain.h"

#include <curl/curl.h>

using hq::NameValues;

namespace {
const char *const kEmptyHash = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
const char *const kPutHash = "44ce7dd67c959e0d3524ffac1771dfbba87d2b6b4b4e99e42034a8b803f8b072";
} // namespace

Q_DECLARE_METATYPE(NameValues)

class S3ProtocolTest : public QObject
{
    Q_OBJECT
private slots:
    void publishedSignatures_data();
    void publishedSignatures();
    void endpoints_data();
    void endpoints();
    void listings_data();
    void listings();
    void addressParts_data();
    void addressParts();
    void longPartsAreCut();
};

// The examples that the S3 documentation publishes with their signatures.
void S3ProtocolTest::publishedSignatures_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("key");
    QTest::addColumn<NameValues>("query");
    QTest::addColumn<NameValues>("headers");
    QTest::addColumn<QString>("payloadHash");
    QTest::addColumn<QString>("signature");

    QTest::newRow("get object")
        << "GET"
        << "test.txt" << NameValues{} << NameValues{{"range", "bytes=0-9"}} << kEmptyHash
        << "f0e8bdb87c964420e857bd35b5d6ed310bd44f0170aba48dd91039c6036bdb41";
    QTest::newRow("put object")
        << "PUT"
        << "test$file.text" << NameValues{}
        << NameValues{{"date", "Fri, 24 May 2013 00:00:00 GMT"},
                      {"x-amz-storage-class", "REDUCED_REDUNDANCY"}}
        << kPutHash << "98ad721746da40c64f1a55b78f14c238d841ea1380cd77a1b5971af0ece108bd";
    QTest::newRow("lifecycle")
        << "GET"
        << "" << NameValues{{"lifecycle", ""}} << NameValues{} << kEmptyHash
        << "fea454ca298b7da1c68078a5d1bdbfbbe0d65c699e0f91ac7a200a0136783543";
    QTest::newRow("list objects")
        << "GET"
        << "" << NameValues{{"prefix", "J"}, {"max-keys", "2"}} << NameValues{} << kEmptyHash
        << "34b48302e7b5fa45bde8084f4b7868a86f0a534bc59db6670ed5711ef69dc6f7";
}

void S3ProtocolTest::publishedSignatures()
{
    QFETCH(QString, method);
    QFETCH(QString, key);
    QFETCH(NameValues, query);
    QFETCH(NameValues, headers);
    QFETCH(QString, payloadHash);
    QFETCH(QString, signature);
    hq::SigningInput input;
    input.method = method.toStdString();
    input.path = "/" + hq::percentEncoded(key.toStdString(), true);
    input.query = hq::canonicalQuery(query);
    input.headers = {{"host", "examplebucket.s3.amazonaws.com"},
                     {"x-amz-content-sha256", payloadHash.toStdString()},
                     {"x-amz-date", "20130524T000000Z"}};
    input.headers.insert(input.headers.end(), headers.begin(), headers.end());
    input.payloadHash = payloadHash.toStdString();
    input.accessKey = "AKIAIOSFODNN7EXAMPLE";
    input.secret = "wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY";
    input.region = "us-east-1";
    input.time = curl_getdate("Fri, 24 May 2013 00:00:00 GMT", nullptr);
    const QString header = QString::fromStdString(hq::authorization(input));
    QVERIFY2(header.endsWith("Signature=" + signature), qPrintable(header));
}

void S3ProtocolTest::endpoints_data()
{
    QTest::addColumn<QString>("site");
    QTest::addColumn<QString>("bucket");
    QTest::addColumn<QString>("region"); // empty: as the host name says, else us-east-1
    QTest::addColumn<QString>("expected");
    QTest::newRow("provider") << "s3.amazonaws.com"
                              << "media"
                              << "us-east-1"
                              << "https://media.s3.amazonaws.com";
    QTest::newRow("provider, learned region") << "s3.amazonaws.com"
                                              << "media"
                                              << "eu-west-1"
                                              << "https://media.s3.eu-west-1.amazonaws.com";
    QTest::newRow("provider, bucket with a dot") << "s3.amazonaws.com"
                                                 << "my.media"
                                                 << "eu-west-1"
                                                 << "https://s3.eu-west-1.amazonaws.com";
    QTest::newRow("provider, short bucket") << "s3.amazonaws.com"
                                            << "ab"
                                            << "us-east-1"
                                            << "https://s3.amazonaws.com";
    QTest::newRow("provider, region in the host") << "S3.Eu-West-1.amazonaws.com"
                                                  << "media"
                                                  << ""
                                                  << "https://media.s3.eu-west-1.amazonaws.com";
    QTest::newRow("lookalike of the provider") << "evilamazonaws.com"
                                               << "media"
                                               << "us-east-1"
                                               << "https://evilamazonaws.com";
    QTest::newRow("loopback") << "127.0.0.1:8080"
                              << "media"
                              << "eu-west-1"
                              << "http://127.0.0.1:8080";
    QTest::newRow("ipv6 loopback") << "[::1]:9000"
                                   << "media"
                                   << ""
                                   << "http://[::1]:9000";
    QTest::newRow("looks like loopback") << "127.evil.org"
                                         << "media"
                                         << ""
                                         << "https://127.evil.org";
    QTest::newRow("own scheme") << "HTTP://nas.local:80"
                                << "media"
                                << ""
                                << "http://nas.local";
}

void S3ProtocolTest::endpoints()
{
    QFETCH(QString, site);
    QFETCH(QString, bucket);
    QFETCH(QString, region);
    QFETCH(QString, expected);
    if (region.isEmpty())
        region = QString::fromStdString(hq::regionOfHost(site.toStdString()));
    const hq::S3Endpoint endpoint =
        hq::s3Endpoint(site.toStdString(), bucket.toStdString(), region.toStdString());
    QCOMPARE(QString::fromStdString(endpoint.scheme + "://" + endpoint.host), expected);
}

void S3ProtocolTest::listings_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QString>("expected"); // names joined by "|", "!" when not a listing
    const QByteArray start = "<?xml version='1.0'?><ListBucketResult xmlns='http://x/doc/'>";
    const QByteArray end = "</ListBucketResult>";
    const auto object = [](const QByteArray &key) {
        return "<Contents><Key>" + key + "</Key><Size>1</Size></Contents>";
    };
    const auto prefix = [](const QByteArray &name) {
        return "<CommonPrefixes><Prefix>" + name + "</Prefix></CommonPrefixes>";
    };
    QTest::newRow("objects and prefixes are merged in byte order")
        << start + object("B") + object("c") + prefix("b/") + prefix("é/") + end << "B|b/|c|é/";
    QTest::newRow("encoded where the answer says so, wherever it says it")
        << start + object("a+b%2Bc%20%25") + "<EncodingType>url</EncodingType>" + end << "a b+c %";
    QTest::newRow("otherwise as it stands") << start + object("a+b%20") + end << "a+b%20";
    QTest::newRow("encoded control character and broken escapes")
        << start + "<EncodingType>url</EncodingType>" + object("a%0Ab%zz%4") + end << "a\nb%zz%4";
    QTest::newRow("token is not decoded")
        << start +
               "<EncodingType>url</EncodingType><IsTruncated>true</IsTruncated>"
               "<NextContinuationToken>a%2Bb+c</NextContinuationToken>" +
               end
        << "token a%2Bb+c";
    QTest::newRow("buckets") << QByteArray("<ListAllMyBucketsResult><Owner><ID>1</ID></Owner>"
                                           "<Buckets><Bucket><Name>m</Name></Bucket></Buckets>"
                                           "</ListAllMyBucketsResult>")
                             << "m/";
    QTest::newRow("cut off") << start + object("a") << "!";
    QTest::newRow("broken") << start + "<Contents></Key>" + end << "!";
    QTest::newRow("error document") << QByteArray("<Error><Code>SlowDown</Code></Error>") << "!";
    QTest::newRow("not xml") << QByteArray("hello") << "!";
    QTest::newRow("empty") << QByteArray() << "!";
}

void S3ProtocolTest::listings()
{
    QFETCH(QByteArray, xml);
    QFETCH(QString, expected);
    const auto listing = hq::parseS3Listing(xml.toStdString());
    QStringList names;
    if (!listing)
        names << "!";
    else if (listing->isTruncated)
        names << "token " + QString::fromStdString(listing->nextToken);
    else
        for (const auto &entry : listing->entries)
            names << QString::fromStdString(entry.name);
    QCOMPARE(names.join('|'), expected);
}

void S3ProtocolTest::addressParts_data()
{
    QTest::addColumn<QByteArray>("address");
    QTest::addColumn<QString>("expected"); // bucket|folder|name|region|key|secret|site
    QTest::newRow("object") << QByteArray("s3://AK:S/K@s3.eu-west-1.amazonaws.com/b/d/e/f.mxf")
                            << "b|d/e|f.mxf|eu-west-1|AK|S/K|s3.eu-west-1.amazonaws.com";
    QTest::newRow("folder") << QByteArray("s3://AK:SK@localhost/b/d/") << "b||d||AK|SK|localhost";
    QTest::newRow("bucket") << QByteArray("s3://AK:SK@localhost/b") << "b||||AK|SK|localhost";
    QTest::newRow("local path") << QByteArray("C:\\media\\a.mxf") << "|C:\\media|a.mxf||||";
    QTest::newRow("web address without its credentials")
        << QByteArray("https://user:word@host.org/d/f.mxf?X-Amz-Signature=1")
        << "|https://host.org/d|f.mxf||||";
    QTest::newRow("password with a slash")
        << QByteArray("https://user:wo/rd@host.org/f.mxf") << "|https://host.org|f.mxf||||";
    QTest::newRow("malformed S3 address gives nothing away")
        << QByteArray("s3://AK:SK") << "||||||";
}

void S3ProtocolTest::addressParts()
{
    QFETCH(QByteArray, address);
    QFETCH(QString, expected);
    char bucket[256], folder[4096], name[4096], region[64], key[1512], secret[1512], site[1512];
    hqOSAwsParse(address.constData(), bucket, folder, name, region, key, secret, site);
    const QStringList parts{bucket, folder, name, region, key, secret, site};
    QCOMPARE(parts.join('|'), expected);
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
