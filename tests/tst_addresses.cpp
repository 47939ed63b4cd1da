// SPDX-FileCopyrightText: The Pellory developers
// SPDX-License-Identifier: Apache-2.0
#include "base/redaction.h"
#include "credentials.h"
#include "testmain.h"

// What is shown of addresses, and of what others say about them.
class AddressesTest : public QObject
{
    Q_OBJECT
private slots:
    void harmless();
    void reports();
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

// What is shown, behind a "!" where a stream file of it is to be its owner's alone.
void AddressesTest::harmless()
{
    check(R"(
C:\media\key=5@b:c.mxf -> C:\media\key=5@b:c.mxf
https://h.org:8443/Basic%20Training/keyframe?limit=300 -> https://h.org:8443/Basic%20Training/keyframe?limit=300
s3://:@h.org/b/k -> s3://:***@h.org/b/k
S3://AK:ab/S@e'"<> :S@127.0.0.1:8080\b\x@y.z -> !S3://AK:***@127.0.0.1:8080\b\x@y.z
s3://AK:S@x.y//S@h.org/b -> !s3://AK:***@h.org/b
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

// A quadratic redaction would meet the test's time limit, which is short for that.
void AddressesTest::isLinear()
{
    for (const char *part :
         {"s3://", "s3://a:b@c.d@", "@", "token=\"", "https://@", "s3://a:@a.b.c.d.", "token:\\\"",
          "<token>", "a:", "=&", "://u:p@", "%3d"}) {
        const auto text = QByteArray(part).repeated(1'000'000 / int(qstrlen(part))).toStdString();
        QVERIFY(!hq::redact(text).empty() && !hq::harmlessAddress(text).empty());
        hq::holdsCredentials(text);
    }
}

PELLORY_TEST_MAIN(AddressesTest, QCoreApplication)
#include "tst_addresses.moc"
