// SPDX-FileCopyrightText: The Pellory developers
// SPDX-License-Identifier: Apache-2.0
#include "addressforms.h"
#include "base/redaction.h"
#include "credentials.h"
#include "net/s3address.h"
#include "testmain.h"
#include "url.h"

// How addresses are put together and taken apart, and what of them is shown.
class AddressesTest : public QObject
{
    Q_OBJECT
private slots:
    void records();
    void s3Parts();
    void harmless();
    void reports();
    void credentials();
    void isLinear();
};

namespace {

template <typename Function>
void check(const char *table, Function function)
{
    for (const QString &line : QString(table).split('\n', Qt::SkipEmptyParts)) {
        const QString given = line.section(" -> ", 0, 0);
        QCOMPARE(given + " -> " + QString::fromStdString(function(given.toStdString())), line);
    }
}

} // namespace

// Key, secret, region, bucket, site, "tams" -> these, address, site, name.
void AddressesTest::records()
{
    check(R"(
AK|SK|eu|media|| -> AK|SK|eu|media|s3://AK:SK@s3.amazonaws.com/media|s3.amazonaws.com|s3.amazonaws.com - media|0
AK|SK||b|http://nas:9000| -> AK|SK||b|s3://AK:SK@http://nas:9000/b|http://nas:9000|http://nas:9000 - b|0
AK|a/b+c:d@e f%||ü|h.org| -> AK|a/b+c:d@e f%||ü|s3://AK:a/b+c:d@e f%@h.org/ü|h.org|h.org - ü|0
||||| -> ||||s3://:@s3.amazonaws.com/|s3.amazonaws.com|s3.amazonaws.com - |0
||||h.org|tams -> ||||https://h.org|h.org|h.org - |1
|||||tams -> ||||https://|| - |1)",
          [](const std::string &fields) {
              const QStringList in = QString::fromStdString(fields).split('|');
              const URL made(in[0], in[1], in[2], in[3], in[4], !in[5].isEmpty());
              return QStringList({made.getKey(), made.getSecret(), made.getRegion(),
                                  made.getBucket(), made.getUrl(), made.getSite(),
                                  made.getDisplayName(), QString::number(made.isTams)})
                  .join('|')
                  .toStdString();
          });
    QCOMPARE(s3ServiceDomain(), QString("amazonaws.com"));
}

void AddressesTest::s3Parts()
{
    // Key, secret, site, bucket, object key. Without a dot behind it the first "@" counts.
    check(R"(
s3://AK:SK@s3.amazonaws.com/bucket/a/b.mxf -> AK|SK|s3.amazonaws.com|bucket|a/b.mxf
s3://AK:ab/c+d@e:f@127.0.0.1:8080/bucket/k -> AK|ab/c+d@e:f|127.0.0.1:8080|bucket|k
s3://AK:SK@nas.local/b/x@y.org/z -> AK|SK|nas.local|b|x@y.org/z
s3://AK:SK@nas/b/k@l -> AK|SK|nas|b|k@l
s3://AK:SK@http://nas:9000/b/k -> AK|SK|http://nas:9000|b|k
s3://AK:S@K@[::1]:9000/b/k -> AK|S@K|[::1]:9000|b|k
s3://AK:SK@a.b\bucket\d\f.mxf -> AK|SK|a.b|bucket|d\f.mxf
s3://:@a.b/bucket//k?#% -> ||a.b|bucket|/k?#%
s3://AK:SK@a.b/ -> AK|SK|a.b||
s3://AK:SK@a.b -> AK|SK|a.b||)",
          [](const std::string &address) {
              const hq::S3Address parts = hq::S3Address::parse(address).value();
              return parts.accessKey + '|' + parts.secret + '|' + parts.site + '|' + parts.bucket +
                     '|' + parts.rawKey;
          });
    for (const char *malformed :
         {"", "s3://bucket/key", "s3://AK:SK", "s3://AK:SK@", "https://A:S@h.org/b",
          "s3://AK:SK@ho st.org/b", "s3://AK:SK@h.org:99999999/b", "s3://AK:SK@[::1/b",
          "s3://A\nK:SK@h.org/b"})
        QVERIFY2(!hq::S3Address::parse(malformed), malformed);
}

void AddressesTest::harmless()
{
    // What is not hidden; S3 addresses as the parser takes them; what it does not take; others.
    check(R"(
C:\media\a@b:c.mxf -> C:\media\a@b:c.mxf
/media/10:30@night.mxf -> /media/10:30@night.mxf
https://h.org:8443/Prod/flows?limit=300 -> https://h.org:8443/Prod/flows?limit=300
s3://bucket/key -> s3://bucket/key
S3://AK:ab/S@e'"<> :S@127.0.0.1:8080\b\x@y.z -> S3://AK:***@127.0.0.1:8080\b\x@y.z
s3://AK:S@x.y/S@h.org/b -> s3://AK:***@h.org/b
s3://AK:S@http://nas:9000/b/k?X-Amz-Signature=S&a=b -> s3://AK:***@http://nas:9000/b/k?X-Amz-Signature=***&a=b
s3://AK:S -> s3://AK:***
 s3://AK:S@h.org/b ->  s3://AK:***@h.org/b
/out\s3://AK:S@h.org/b.stream -> /out\s3://AK:***@h.org/b.stream
https://u's er:"<S>@h.org/x@y -> https://***@h.org/x@y
tamss://user:S@h.org/Prod/flows/1 -> tamss://***@h.org/Prod/flows/1
https://DOMAIN\user:S@h.org/x -> https://***@h.org/x
https://h.org/x?key=S&~hmac=S&limit=301&S&S=#access_token=S -> https://h.org/x?key=***&~hmac=***&limit=***&***&***#***
https://h.org/hdnts=exp=1~hmac=S?u=https%3A//u:S@h/ -> https://h.org/hdnts=***?u=***
/médias/片🎬 -> /médias/片🎬)",
          hq::harmlessAddress);
    QCOMPARE(
        hq::harmlessAddress("/a\x1b[2J\n\x7f\xc2\x85\xe2\x80\xae\xe2\x80\xa8\xf3\xa0\x80\x81\xff"
                            "\xed\xa0\x80\xc0\xaf\xc3"),
        std::string("/a\\x1b[2J\\x0a\\x7f\\x85\\u202e\\u2028\\U000e0001\\xff\\xed\\xa0\\x80\\xc0"
                    "\\xaf\\xc3"));
}

// What others say, alone and about an address.
void AddressesTest::reports()
{
    check(R"(
from s3://A:S@a.b/k, s3://B:S S@c.d/k s3://C:S -> from s3://A:***@c.d/k s3://C:***
<s3://A:***@h.org/x@y> <https://h.org:80/x@y> -> <s3://A:***@h.org/x@y> <https://h.org:80/x@y>
https://us'er:pa/S@h.org:1/x -> https://***@h.org:1/x
X-Amz-Credential=S%2F&sig=S #x key=S auth%3DS -> X-Amz-Credential=***&sig=*** #x key=*** auth%3D***
authorization: AWS4 Signature=S S -> authorization: ***
sent Bearer S.S-S_ on -> sent Bearer *** on
{"id_token": "S\"S", "a":3,\"jwt\":\"S", -> {"id_token": "***", "a":3,\"jwt\":\"***",
client_secret=S&scope=a pwd='S S' -> client_secret=***&scope=a pwd='***'
3 tokens, the token, code: 403, signed=b -> 3 tokens, the token, code: 403, signed=b)",
          hq::redact);
    const char *text = "no /x?v=Value1+2 for 'ann', Pass/word9, cut in Pass%2Fword";
    QCOMPARE(hq::harmlessReport(text, "https://ann:Pass%2Fword9@h.org/x?v=Value1+2#Frag"),
             std::string("no /x?v=*** for 'ann', ***, cut in ***%***"));
}

void AddressesTest::credentials()
{
    check(R"(
s3://AK:@h.org/b S3://:S@h.org/b s3://:@a@h.org/b https://S@h.org/x tamss://u:S@h.org/flows/1 -> 11111
https://user:pa/S@h.org/ https://h.org/?KEY=S https://h.org/?a=b&X-Amz-Signature=S -> 111
http://h.org/hdnts=1~hmac=S/x https://h.org/?access%5Fkey=S https://h.org/?u=https%3A%2F%2Fu:S@h.org -> 111
C:\key=5.mxf /media/a@b s3://:@h.org/b/k https://h.org:8080/x@y?v=1 tamss://h.org/Prod/flows/1 -> 00000
https://h.org/Basic%20Training/keyframe?timecode=1 -> 0)",
          [](const std::string &addresses) {
              std::string found;
              for (const QString &address : QString::fromStdString(addresses).split(' '))
                  found += holdsCredentials(address) ? '1' : '0';
              return found;
          });
}

// A quadratic redaction would meet the test's time limit, which is short for that.
void AddressesTest::isLinear()
{
    for (const char *part :
         {"s3://", "s3://a:b@", "s3://a:b@c.d@", "@", "3://", "token=\"", "https://@",
          "s3://a:@a.b.c.d.", "token:\\\"", "<token>", "a:", "=&", "://u:p@", "%3d"}) {
        const std::string text =
            QByteArray(part).repeated(1'000'000 / int(qstrlen(part))).toStdString();
        QVERIFY(!hq::redact(text).empty() && !hq::harmlessAddress(text).empty());
        hq::holdsCredentials(text);
    }
}

PELLORY_TEST_MAIN(AddressesTest, QCoreApplication)
#include "tst_addresses.moc"
