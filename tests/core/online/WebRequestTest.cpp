// Form requests to the service (secure first, then plain), the answer's lines and tag lines,
// and the identity values sent with them. Traffic goes only to the test service on 127.0.0.1.

#include "core/online/WebRequest.h"
#include "core/files/TextLines.h"
#include "core/online/ClientIdentity.h"
#include "support/TestService.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using core::TPostOutcome;
using testsupport::TTestService;

namespace {

const QStringList SampleFields{QStringLiteral("cmd=feedback"),
                               QStringLiteral("appname=QUILLON - Velquist"),
                               QStringLiteral("feedback=I like it!\rfirst line\nsecond line\r\nthird & 100% = yes"),
                               QStringLiteral("guid="),
                               QStringLiteral("email=a+b@example.org"),
                               QStringLiteral("local=ş-ğ ü")};

class WebRequestTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { TTestService::TrustTestAuthority(); }
    TTestService service;
};

} // namespace

TEST(FormBodyTest, EncodesEachFieldFromUtf8AndSkipsItemsWithoutName)
{
    const struct {
        QStringList fields;
        QByteArray body;
    } cases[] = {
        {{QStringLiteral("cmd=check"), QStringLiteral("guid=")}, "cmd=check&guid="},
        {{QStringLiteral("feedback=a\r\nb\rc d")}, "feedback=a%0D%0Ab%0Dc%20d"},
        {{QStringLiteral("x=1=2&3+4")}, "x=1%3D2%263%2B4"},
        {{QStringLiteral("local=ü"), QStringLiteral("é=€")}, "local=%C3%BC&%C3%A9=%E2%82%AC"},
        {{QStringLiteral("=nameless"), QStringLiteral("no equals sign"), QStringLiteral("a=1")}, "a=1"},
        {{}, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(core::FormBody(c.fields), c.body) << c.fields.join(u'|').toStdString();
}

TEST_F(WebRequestTest, SecureRouteDeliversTheFieldsAndReturnsTheAnswer)
{
    service.Answer = "<version>1.4</version>\r\n<url>https://example.org/</url>";
    const TPostOutcome outcome = core::PostToService(service.Address(), SampleFields, 5000);

    EXPECT_EQ(outcome.Route, TPostOutcome::prSecure) << outcome.SecureError.toStdString();
    EXPECT_EQ(outcome.Text, QStringLiteral("<version>1.4</version>\r\n<url>https://example.org/</url>"));
    EXPECT_TRUE(outcome.SecureError.isEmpty());
    ASSERT_EQ(service.Requests.size(), 1);
    const auto& r = service.Requests[0];
    EXPECT_TRUE(r.Secure);
    EXPECT_EQ(r.Method, "POST");
    EXPECT_EQ(r.Path, "/php/check2.php");
    EXPECT_EQ(r.Header("content-type"), "application/x-www-form-urlencoded; charset=UTF-8");
    EXPECT_EQ(r.Header("connection"), "close");
    EXPECT_EQ(r.Fields(), SampleFields); // multi-line and empty values arrive as they were
    EXPECT_EQ(service.PlainConnections, 0);
}

TEST_F(WebRequestTest, UntrustedCertificateFailsTheSecureRouteAndThePlainOneAnswers)
{
    service.Secure = TTestService::smUntrusted;
    const TPostOutcome outcome = core::PostToService(service.Address(), SampleFields, 5000);

    EXPECT_EQ(outcome.Route, TPostOutcome::prPlain);
    EXPECT_EQ(outcome.Text, QStringLiteral("OK"));
    EXPECT_FALSE(outcome.SecureError.isEmpty()); // the secure route's message stays with the outcome
    EXPECT_TRUE(outcome.PlainError.isEmpty());
    EXPECT_EQ(service.SecureConnections, 1);
    ASSERT_EQ(service.Requests.size(), 1); // nothing went over the unverified connection
    EXPECT_FALSE(service.Requests[0].Secure);
    EXPECT_EQ(service.Requests[0].Fields(), SampleFields);
}

TEST_F(WebRequestTest, RefusedPortFailsBothRoutesWithTheirMessages)
{
    const TPostOutcome outcome = core::PostToService(
        QStringLiteral("127.0.0.1:%1/php/feedback.php").arg(TTestService::RefusedPort()), SampleFields, 5000);
    EXPECT_EQ(outcome.Route, TPostOutcome::prNone);
    EXPECT_TRUE(outcome.Text.isEmpty());
    EXPECT_FALSE(outcome.SecureError.isEmpty());
    EXPECT_FALSE(outcome.PlainError.isEmpty());
}

TEST_F(WebRequestTest, ServiceThatNeverAnswersEndsByTheTimeOuts)
{
    service.Secure = TTestService::smSilent; // never finishes the handshake
    service.Plain = TTestService::pmSilent;  // reads the request, never answers
    const TPostOutcome outcome = core::PostToService(service.Address(), SampleFields, 300);
    EXPECT_EQ(outcome.Route, TPostOutcome::prNone);
    EXPECT_EQ(outcome.SecureError, QStringLiteral("The connection to the server timed out."));
    EXPECT_EQ(outcome.PlainError, QStringLiteral("The server did not answer in time."));
    EXPECT_EQ(service.SecureConnections, 1);
    EXPECT_EQ(service.PlainConnections, 1);
}

TEST_F(WebRequestTest, ClosedConnectionOnThePlainRouteIsAFailure)
{
    service.Secure = TTestService::smUntrusted;
    service.Plain = TTestService::pmClose;
    const TPostOutcome outcome = core::PostToService(service.Address(), SampleFields, 5000);
    EXPECT_EQ(outcome.Route, TPostOutcome::prNone);
    EXPECT_FALSE(outcome.PlainError.isEmpty());
}

TEST_F(WebRequestTest, ErrorStatusStillReturnsTheBody)
{
    service.Status = 500;
    service.Answer = "ERROR: try later";
    const TPostOutcome outcome = core::PostToService(service.Address(), SampleFields, 5000);
    EXPECT_EQ(outcome.Route, TPostOutcome::prSecure);
    EXPECT_EQ(outcome.Text, QStringLiteral("ERROR: try later"));

    service.Status = 404;
    EXPECT_EQ(core::PostForm(QStringLiteral("https://") + service.Address(), {}, 5000),
              QStringLiteral("ERROR: try later"));
}

TEST_F(WebRequestTest, BodyIsDecodedByTheDeclaredCharacterSet)
{
    const struct {
        QByteArray contentType, body;
        QString text;
    } cases[] = {
        {"text/plain; charset=ISO-8859-9", "\xFE\xF0\xFC", QStringLiteral("şğü")},
        {"text/plain; charset=\"windows-1251\"", "\xCF\xF0\xE8", QStringLiteral("При")},
        {"text/plain; charset=utf-8", "\xC5\x9F", QStringLiteral("ş")},
        {"text/plain", "\xC5\x9F", QStringLiteral("ş")}, // none declared: UTF-8
    };
    for (const auto& c : cases) {
        service.ContentType = c.contentType;
        service.Answer = c.body;
        EXPECT_EQ(core::PostForm(QStringLiteral("https://") + service.Address(), {}, 5000), c.text)
            << c.contentType.toStdString();
    }
}

TEST_F(WebRequestTest, SchemeInCapitalsTakesTheSecureRoute)
{
    EXPECT_EQ(core::PostForm(QStringLiteral("HTTPS://") + service.Address(), {QStringLiteral("a=1")}, 5000),
              QStringLiteral("OK"));
    EXPECT_EQ(core::PostForm(QStringLiteral("http://") + service.Address(), {QStringLiteral("a=2")}, 5000),
              QStringLiteral("OK"));
    ASSERT_EQ(service.Requests.size(), 2);
    EXPECT_TRUE(service.Requests[0].Secure);
    EXPECT_FALSE(service.Requests[1].Secure);
}

TEST_F(WebRequestTest, AnAnswerTrickledInEndsAtTheOneDeadline)
{
    // the headers, then a byte every 100 ms: each byte used to start the time-out again, so the
    // 8 s answer came through a 2 s limit (and one sent for ever held the request for ever)
    service.Body = TTestService::bmTrickle;
    service.TrickleMs = 100;
    service.Answer = QByteArray(78, ' ') + "OK";
    for (const char* scheme : {"http://", "https://"}) {
        SCOPED_TRACE(scheme);
        try {
            const QString text = core::PostForm(QLatin1String(scheme) + service.Address(), {}, 2000);
            ADD_FAILURE() << "answered: " << text.size() << " characters";
        } catch (const core::PostError& e) {
            EXPECT_STREQ(e.what(), "The server did not answer in time.");
        }
    }
    EXPECT_LT(service.BytesSent, service.Answer.size() * 2);
}

TEST_F(WebRequestTest, AnAnswerPastTheSizeLimitIsRefusedWithoutReadingOn)
{
    service.Body = TTestService::bmHuge;
    service.HugeBytes = qint64(64) << 20;
    for (const bool lengthHeader : {true, false}) {
        SCOPED_TRACE(lengthHeader);
        service.HugeLengthHeader = lengthHeader;
        service.BytesSent = 0;
        EXPECT_THROW(
            {
                try {
                    core::PostForm(QStringLiteral("http://") + service.Address(), {}, 20000);
                } catch (const core::PostError& e) {
                    EXPECT_STREQ(e.what(), "The server's answer is too large.");
                    throw;
                }
            },
            core::PostError);
        EXPECT_LT(service.BytesSent, qint64(16) << 20); // given up long before its end
    }
    // up to the limit an answer is taken whole, over either route
    service.Body = TTestService::bmWhole;
    service.Answer = QByteArray(core::MaxAnswerBytes, 'a');
    EXPECT_EQ(core::PostToService(service.Address(), {}, 5000).Text.size(), core::MaxAnswerBytes);
    service.Answer += 'a';
    const TPostOutcome outcome = core::PostToService(service.Address(), {}, 5000);
    EXPECT_EQ(outcome.Route, TPostOutcome::prNone);
    EXPECT_EQ(outcome.SecureError, QStringLiteral("The server's answer is too large."));
}

TEST(ExtractTagValueTest, ReadsOnlyAWholeLowerCaseTagLine)
{
    const struct {
        const char *line, *name, *value;
    } cases[] = {
        {"<version>1.5</version>", "version", "1.5"},
        {"<version>1.5</version>", "VERSION", "1.5"},
        {"<Version>1.5</Version>", "version", ""},
        {" <version>1.5</version>", "version", ""},
        {"<version>1.5</version> ", "version", ""},
        {"<version></version>", "version", ""},
        {"<url>https://x.example/a?b=1&amp;c</url>", "url", "https://x.example/a?b=1&amp;c"},
        {"<result> 1 </result>", "result", " 1 "},
        {"<version>1.5</version>", "url", ""},
        {"", "version", ""},
        {"<version>1.5</version>", "", ""},
        {"<a>", "a", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(core::ExtractTagValue(QString::fromUtf8(c.line), QString::fromUtf8(c.name)),
                  QString::fromUtf8(c.value))
            << c.line << " / " << c.name;
}

TEST(ResponseLinesTest, SplitJoinAndTrim)
{
    EXPECT_EQ(core::SplitTextLines(QStringLiteral("a\r\nb\nc\rd")),
              (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")}));
    EXPECT_EQ(core::SplitTextLines(QStringLiteral("OK\r\n")), QStringList{QStringLiteral("OK")});
    EXPECT_EQ(core::SplitTextLines(QStringLiteral("a\n\nb")),
              (QStringList{QStringLiteral("a"), QString(), QStringLiteral("b")}));
    EXPECT_TRUE(core::SplitTextLines(QString()).isEmpty());
    EXPECT_EQ(core::JoinResponseLines({QStringLiteral("OK"), QStringLiteral("x")}), QStringLiteral("OK\r\nx\r\n"));
    EXPECT_EQ(core::TrimBlanks(QStringLiteral("\t\r\n \x01OK\x1f \r\n")), QStringLiteral("OK"));
    EXPECT_EQ(core::TrimBlanks(QStringLiteral(" a b ")), QStringLiteral("a b"));
    EXPECT_EQ(core::TrimBlanks(QStringLiteral(" \r\n ")), QString());
}

TEST(ClientIdentityTest, OsDescriptionHasTheUsualShape)
{
    const struct {
        platform::TOsVersion os;
        const char* text;
    } cases[] = {
        {{"Debian GNU/Linux 12 (bookworm)", 6, 1, 0, 0, true},
         "Debian GNU/Linux 12 (bookworm) (Version 6.1, Build 0, 64-bit Edition)"},
        {{"Some Linux", 5, 10, 197, 0, false}, "Some Linux (Version 5.10, Build 197, 32-bit Edition)"},
        {{"Windows 7", 6, 1, 7601, 1, true}, "Windows 7 Service Pack 1 (Version 6.1, Build 7601, 64-bit Edition)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(core::FormatOsDescription(c.os), QString::fromUtf8(c.text));

    static const QRegularExpression shape(
        QStringLiteral("^\\S.* \\(Version \\d+\\.\\d+, Build \\d+, (64|32)-bit Edition\\)$"));
    EXPECT_TRUE(shape.match(core::OsDescription()).hasMatch()) << core::OsDescription().toStdString();
}

TEST(ClientIdentityTest, LocaleTagFromTheLocaleName)
{
    const struct {
        const char *posix, *tag;
    } cases[] = {
        {"tr_TR.UTF-8", "tr-TR"}, {"de_AT", "de-AT"},    {"sr_RS@latin", "sr-RS"}, {"en_GB.ISO-8859-1", "en-GB"},
        {"de", "de-DE"},          {"", "en-US"},         {"C", "en-US"},           {"POSIX", "en-US"},
        {"C.UTF-8", "en-US"},     {"qq_ZZ.UTF-8", "xx"}, {"de_XQ", "xx"},          {"nonsense", "xx"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(core::LocaleTag(QString::fromUtf8(c.posix)), QString::fromUtf8(c.tag)) << c.posix;
}

TEST(ClientIdentityTest, MachineGuidIsDerivedAndNeverTheMachineId)
{
    const QString id = QStringLiteral("0123456789abcdef0123456789abcdef");
    // HMAC-SHA256 keyed with the machine id over the application id, made a version-4 GUID
    EXPECT_EQ(core::AppSpecificMachineGuid(id), QStringLiteral("cce40352-9d3d-498c-a020-54b41e193c90"));
    EXPECT_EQ(core::AppSpecificMachineGuid(id.toUpper()), core::AppSpecificMachineGuid(id));
    EXPECT_NE(core::AppSpecificMachineGuid(QStringLiteral("0123456789abcdef0123456789abcdee")),
              core::AppSpecificMachineGuid(id));
    for (const char* bad : {"0123456789abcdef0123456789abcde", "0123456789abcdef0123456789abcdefa",
                            "0123456789abcdef0123456789abcdeg", " 123456789abcdef0123456789abcdef"})
        EXPECT_THROW(core::AppSpecificMachineGuid(QString::fromLatin1(bad)), core::MachineIdError) << bad;

    const QString guid = core::ReadMachineGuid(); // this machine's
    static const QRegularExpression form(
        QStringLiteral("^([0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12})?$"));
    EXPECT_TRUE(form.match(guid).hasMatch()) << guid.toStdString();
    if (const auto machineId = platform::ReadMachineId(); machineId && !machineId->empty()) {
        EXPECT_FALSE(guid.isEmpty());
        EXPECT_FALSE(QString(guid).remove(u'-').contains(QString::fromStdString(*machineId), Qt::CaseInsensitive));
    }
}
