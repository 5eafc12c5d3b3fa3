// Signature Version 4 as the storage computes and checks it: the published AWS examples, and
// every way a presigned URL or an Authorization header can be wrong.
#include "storage/Crypto.h"
#include "storage/RequestAuthenticator.h"
#include "storage/SigV4.h"

#include <httplib.h>

#include <QTest>

using namespace devservice;
using namespace std::chrono_literals;

namespace {

const S3Credentials credentials{"parcella-dev", "parcella-dev-secret", "us-east-1"};
// 2024-03-01T12:00:00Z
const auto signedAt = std::chrono::system_clock::from_time_t(1709294400);

// A request as the HTTP library would hand it to the storage for this URL.
httplib::Request requestFor(const std::string& method, const std::string& url) {
    httplib::Request request;
    request.method = method;
    const auto afterScheme = url.find("://") + 3;
    const auto pathStart = url.find('/', afterScheme);
    request.target = url.substr(pathStart);
    request.set_header("Host", url.substr(afterScheme, pathStart - afterScheme));
    return request;
}

RequestAuthenticator::Result check(const httplib::Request& request,
                                   std::chrono::system_clock::time_point now) {
    const auto target = StorageRequest::parse(request.target);
    if (!target)
        return S3Error{400, "InvalidURI", ""};
    return RequestAuthenticator(credentials).check(request, *target, now);
}

QString codeOf(const RequestAuthenticator::Result& result) {
    if (std::holds_alternative<RequestAuthenticator::Accepted>(result))
        return QStringLiteral("accepted");
    return QString::fromStdString(std::get<S3Error>(result).code);
}

std::string presignPart(std::chrono::seconds expires = 900s) {
    return SigV4::presign(credentials, "PUT", "http://127.0.0.1:8750", "ws-1", "1/up load+ü~",
                          {{"partNumber", "3"}, {"uploadId", "abc"}}, expires, signedAt);
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// Signs with the Authorization header, the way command-line clients do.
httplib::Request headerSigned(const std::string& body, std::chrono::system_clock::time_point at) {
    httplib::Request request;
    request.method = "PUT";
    request.target = "/ws-1/dir/file.txt?partNumber=1&uploadId=abc";
    const std::string amzDate = SigV4::amzDate(at);
    const std::string payload = Crypto::hex(Crypto::sha256(body));
    request.set_header("Host", "127.0.0.1:8750");
    request.set_header("Content-Type", "text/plain");
    request.set_header("X-Amz-Date", amzDate);
    request.set_header("X-Amz-Content-SHA256", payload);
    const std::string signedHeaders = "content-type;host;x-amz-content-sha256;x-amz-date";
    const std::string canonical = SigV4::canonicalRequest(
        "PUT", "/ws-1/dir/file.txt", "partNumber=1&uploadId=abc",
        "content-type:text/plain\nhost:127.0.0.1:8750\nx-amz-content-sha256:" + payload +
            "\nx-amz-date:" + amzDate + "\n",
        signedHeaders, payload);
    const std::string scope = SigV4::scope(amzDate.substr(0, 8), "us-east-1");
    const std::string signature = SigV4::signature(
        SigV4::signingKey(credentials.secretKey, amzDate.substr(0, 8), "us-east-1"),
        SigV4::stringToSign(amzDate, scope, canonical));
    request.set_header("Authorization", "AWS4-HMAC-SHA256 Credential=parcella-dev/" + scope +
                                            ", SignedHeaders=" + signedHeaders +
                                            ", Signature=" + signature);
    return request;
}

} // namespace

class StorageSigV4Test : public QObject {
    Q_OBJECT

private slots:
    // The presigned GET example of the S3 signing documentation: query encoding and ordering.
    // (Header signing is checked with aws-cli and rclone by the conformance script.)
    void matchesPublishedPresignExample() {
        const std::string query = SigV4::canonicalQuery(
            {{"X-Amz-SignedHeaders", "host"},
             {"X-Amz-Expires", "86400"},
             {"X-Amz-Date", "20130524T000000Z"},
             {"X-Amz-Credential", "AKIAIOSFODNN7EXAMPLE/20130524/us-east-1/s3/aws4_request"},
             {"X-Amz-Algorithm", "AWS4-HMAC-SHA256"}});
        QCOMPARE(query, std::string("X-Amz-Algorithm=AWS4-HMAC-SHA256&X-Amz-Credential="
                                    "AKIAIOSFODNN7EXAMPLE%2F20130524%2Fus-east-1%2Fs3%2Faws4_"
                                    "request&X-Amz-Date=20130524T000000Z&X-Amz-Expires=86400&X-"
                                    "Amz-SignedHeaders=host"));
        const std::string canonical = SigV4::canonicalRequest(
            "GET", "/test.txt", query, "host:examplebucket.s3.amazonaws.com\n", "host",
            SigV4::unsignedPayload);
        const std::string key =
            SigV4::signingKey("wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY", "20130524", "us-east-1");
        QCOMPARE(SigV4::signature(key, SigV4::stringToSign("20130524T000000Z",
                                                           SigV4::scope("20130524", "us-east-1"),
                                                           canonical)),
                 std::string("aeeed9bbccd4d02ee5c0109b86d86835f995330da4c265957d157751f604d404"));
    }

    void encodesKeysSegmentBySegment() {
        QCOMPARE(SigV4::uriEncode("a b/c+d~é", true), std::string("a%20b/c%2Bd~%C3%A9"));
        QCOMPARE(SigV4::uriEncode("a/b", false), std::string("a%2Fb"));
    }

    void acceptsPresignedUrlUntilItExpires() {
        const auto request = requestFor("PUT", presignPart(900s));
        QCOMPARE(codeOf(check(request, signedAt + 899s)), QStringLiteral("accepted"));
        const auto accepted = std::get<RequestAuthenticator::Accepted>(check(request, signedAt));
        QCOMPARE(accepted.payloadHash, std::string("UNSIGNED-PAYLOAD"));

        const auto expired = check(request, signedAt + 901s);
        QCOMPARE(codeOf(expired), QStringLiteral("AccessDenied"));
        QCOMPARE(std::get<S3Error>(expired).message, std::string("Request has expired"));
        QCOMPARE(std::get<S3Error>(expired).status, 403);
    }

    void refusesTamperedPresignedUrls_data() {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("code");
        QTest::newRow("signature") << "X-Amz-Signature="
                                   << "X-Amz-Signature=0"
                                   << "SignatureDoesNotMatch";
        QTest::newRow("part number") << "partNumber=3"
                                     << "partNumber=4"
                                     << "SignatureDoesNotMatch";
        QTest::newRow("key") << "/ws-1/1/"
                             << "/ws-1/2/"
                             << "SignatureDoesNotMatch";
        QTest::newRow("longer expiry") << "X-Amz-Expires=900"
                                       << "X-Amz-Expires=9000"
                                       << "SignatureDoesNotMatch";
        QTest::newRow("access key") << "Credential=parcella-dev"
                                    << "Credential=someone-else"
                                    << "InvalidAccessKeyId";
        QTest::newRow("algorithm") << "AWS4-HMAC-SHA256"
                                   << "AWS4-HMAC-SHA1"
                                   << "AuthorizationQueryParametersError";
        QTest::newRow("no signature") << "&X-Amz-Signature="
                                      << "&X-Amz-Nothing="
                                      << "AuthorizationQueryParametersError";
    }

    void refusesTamperedPresignedUrls() {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, code);
        const std::string url = presignPart();
        const std::string tampered = replaced(url, from.toStdString(), to.toStdString());
        QVERIFY(tampered != url);
        QCOMPARE(codeOf(check(requestFor("PUT", tampered), signedAt)), code);
    }

    void refusesOtherMethodHostOrNoSignature() {
        QCOMPARE(codeOf(check(requestFor("DELETE", presignPart()), signedAt)),
                 QStringLiteral("SignatureDoesNotMatch"));
        auto otherHost = requestFor("PUT", presignPart());
        otherHost.headers.erase("Host");
        otherHost.set_header("Host", "127.0.0.1:9999");
        QCOMPARE(codeOf(check(otherHost, signedAt)), QStringLiteral("SignatureDoesNotMatch"));
        QCOMPARE(codeOf(check(requestFor("GET", "http://127.0.0.1:8750/ws-1/key"), signedAt)),
                 QStringLiteral("AccessDenied"));
    }

    void refusesTamperedAuthorizationHeader() {
        QCOMPARE(codeOf(check(headerSigned("hello", signedAt), signedAt + 1min)),
                 QStringLiteral("accepted"));
        auto changedHeader = headerSigned("hello", signedAt);
        changedHeader.headers.erase("Content-Type");
        changedHeader.set_header("Content-Type", "text/html");
        QCOMPARE(codeOf(check(changedHeader, signedAt)), QStringLiteral("SignatureDoesNotMatch"));

        auto missingHeader = headerSigned("hello", signedAt);
        missingHeader.headers.erase("Content-Type");
        QCOMPARE(codeOf(check(missingHeader, signedAt)), QStringLiteral("SignatureDoesNotMatch"));

        auto otherPayload = headerSigned("hello", signedAt);
        otherPayload.headers.erase("X-Amz-Content-SHA256");
        otherPayload.set_header("X-Amz-Content-SHA256", Crypto::hex(Crypto::sha256("bye")));
        QCOMPARE(codeOf(check(otherPayload, signedAt)), QStringLiteral("SignatureDoesNotMatch"));

        QCOMPARE(codeOf(check(headerSigned("hello", signedAt), signedAt + 16min)),
                 QStringLiteral("RequestTimeTooSkewed"));
    }
};

QTEST_GUILESS_MAIN(StorageSigV4Test)
#include "tst_StorageSigV4.moc"
