#include "tests/support/LoopbackServer.h"
#include "tests/tvtool/ToolRunner.h"

#include <gmock/gmock.h>

#include <cstdlib>
#include <mutex>
#include <tuple>

namespace tvtest {
namespace {

using testing::HasSubstr;
using testing::StartsWith;

class SendTest : public ToolTest {
protected:
    SendTest() { Script("config create a.nwc RegFirstName=Ada; cp a.nwc before.nwc"); }

    std::string WriteDetails(const std::string& more) {
        return Script("details write a.nwc " + more);
    }

    std::mutex lock_;
    std::string request_;
    LoopbackServer server_{[this](Connection& connection) {
        const std::string request = connection.ReadRequest();
        {
            const std::lock_guard guard(lock_);
            request_ = request;
        }
        connection.Send("HTTP/1.1 200 OK\r\n\r\nabc");
    }};
};

TEST_F(SendTest, DryRunIsWhatArrives) {
    const std::string host = server_.Url("").substr(7);
    int sent = 0;
    for (const std::string& to : {
             "http://" + host + "/v/prod_reg",
             "HTTP://LOCALHOST" + host.substr(9) + "?x=%41%2F%25 <",
             "http://us%20er@" + host + "/a/../%C3%A9/",
             "http://us:p%3Aw@" + host,
         }) {
        SCOPED_TRACE(to);
        const std::string details =
            "--organisation 'A=B %41 100%' --email a@b.c --to '" + to + "' ";
        const std::string dry = WriteDetails(details + "--dry-run 2>e; cmp a.nwc before.nwc");
        EXPECT_THAT(Read("e"),
                    testing::MatchesRegex("tvtool: would go to http://[A-Z0-9.]+:[0-9]+; "
                                          "nothing was saved or sent\n"));
        EXPECT_EQ(server_.Accepted(), sent);
        EXPECT_THAT(WriteDetails(details + "--send; cmp -s a.nwc before.nwc && echo 'not saved'\n"
                                           "cp before.nwc a.nwc"),
                    testing::EndsWith(": HTTP 200, 3 bytes\n"));
        const std::lock_guard guard(lock_);
        std::erase(request_, '\r');
        EXPECT_EQ(request_, dry + "\n");
        EXPECT_EQ(server_.Accepted(), ++sent);
    }
    EXPECT_THAT(WriteDetails("--dry-run --to https://x.org:443/"), HasSubstr("\nHost: x.org\n"));
}

TEST_F(SendTest, GoesWhereTheFrameworkWouldSendTo) {
    const std::string file = Path("machine/Nimbus Works/Nimbus Works Registry");
    const auto nowhere = [](const std::string& reason) {
        return Fails(1, "details write: there is no address to send to: " + reason +
                            "; give one with --to URL");
    };
    const std::string host = TV_REGISTRATION_HOST;
    EXPECT_THAT(WriteDetails("--dry-run"),
                HasSubstr(host.empty() ? nowhere("this build has none, and there is no " + file)
                                       : "\nHost: " + host + "\n"));
    const std::string entry = "ProdRegURL of \"CX7\" in " + file;
    const std::pair<std::string, std::string> cases[] = {
        {"", nowhere(entry + " is empty")},
        {"ftp://x.org/",
         Fails(4, entry + ": is no http or https address with a host, or has a malformed escape")}};
    for (const auto& [address, refusal] : cases) {
        Write("machine/Nimbus Works/Nimbus Works Registry", "[CX7]\nProdRegURL=" + address + "\n");
        EXPECT_EQ(WriteDetails("--send --email a@b.c; cmp a.nwc before.nwc"), refusal);
    }
    Write("machine/Nimbus Works/Nimbus Works Registry", "[CX7]\nProdRegURL=http://a.b/\n");
    for (const auto& [settings, proxy] :
         {std::pair("http_proxy=u:p@q:1", " through the proxy http://u:***@q:1"),
          {"HTTP_PROXY=q:1", ""},
          {"all_proxy=q:1 no_proxy=x,.B", ""},
          {"ALL_PROXY=socks5://q no_proxy=x.a.b,b.a", " through the proxy socks5://q"}}) {
        EXPECT_EQ(Script(std::string("export ") + settings +
                         "; details write a.nwc --dry-run >/dev/null"),
                  "tvtool: would go to http://a.b" + std::string(proxy) + " (" + entry +
                      "); nothing was saved or sent\n");
    }
    for (const auto& [exception, way] : {std::pair("10.1.0.0/16", ""),
                                         {"10.2.0.0/16", " through the proxy http://q:1"},
                                         {"10.1.2.3", ""},
                                         {"*", ""}}) {
        EXPECT_EQ(Script(std::string("export http_proxy=q:1 no_proxy='") + exception +
                         "'; details write a.nwc --dry-run --to http://10.1.2.3/ >/dev/null"),
                  std::string("tvtool: would go to http://10.1.2.3") + way +
                      "; nothing was saved or sent\n");
    }
}

TEST_F(SendTest, SendsOnlyWhenAskedAndOnlyWhatCanArrive) {
    EXPECT_EQ(WriteDetails("--send --to http://:80/"),
              Fails(2, "--to: is no http or https address with a host, or has a malformed escape"));
    EXPECT_EQ(
        Script("to='--email a@b.c --to " + server_.Url() +
               "'; details write a.nwc $to; details write a.nwc --send --last-name L\xC3\xB6w $to"
               "\ncmp a.nwc before.nwc; details write a.nwc --email a@b.c"),
        Fails(2, "details write: --to and --wait go with --send or --dry-run") +
            Fails(1, "\"L\xC3\xB6w\": the framework sends no details that are not ASCII; save "
                     "them without --send"));
    EXPECT_EQ(server_.Accepted(), 0);
    EXPECT_THAT(WriteDetails("--dry-run --to http://x/ --organisation 'A & B+C' >/dev/null"),
                StartsWith("tvtool: \"A & B+C\" arrives as \"A \": \"&\" and \"+\" are lost on the "
                           "way\n"));
}

TEST_F(SendTest, LeavesStandardOutputToTheFile) {
    EXPECT_EQ(Script("details write - --last-name L --send --to http://127.0.0.1:1/ <a.nwc >o.nwc\n"
                     "config get o.nwc RegLastName\n"
                     "details write - --send --to " +
                     server_.Url() + " <a.nwc >o.nwc; config get o.nwc RegFirstName"),
              Fails(6, "http://127.0.0.1:1: the connection was refused: nothing listens there; the "
                       "details are saved") +
                  "L\ntvtool: sent to " + server_.Url("") + ": HTTP 200, 3 bytes\nAda\n");
}

TEST_F(SendTest, TellsWhatFailedOnTheWay) {
    const std::tuple<std::string, std::string, std::string> cases[] = {
        {"http_proxy=u:p@127.0.0.1:1", "http://a.invalid/",
         "http://a.invalid through the proxy http://u:***@127.0.0.1:1: the proxy refused the "
         "connection: nothing listens there"},
        {"http_proxy=a.invalid", "http://b.invalid/",
         "http://b.invalid through the proxy http://a.invalid: no proxy of this name was found"},
        {"A=", "http://a.invalid/", "http://a.invalid: no host of this name was found"},
        {"SSL_CERT_FILE=none", server_.Url("/", "https"),
         server_.Url("", "https") + ": the certificates to trust cannot be read; look at "
                                    "SSL_CERT_FILE"},
    };
    for (const auto& [setting, to, message] : cases) {
        EXPECT_EQ(Script("export " + setting + "; details write a.nwc --send --to " + to),
                  Fails(6, message + "; the details are saved"));
    }
}

TEST_F(SendTest, ShowsProgressOnATerminal) {
    if (std::system("script -qc true /dev/null >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "there is no pseudo-terminal, or no program to make one";
    }
    const std::string send =
        "script -qc \"$TVTOOL details write a.nwc --send --to http://127.0.0.1:1/\" /dev/null";
    EXPECT_THAT(Script("unset NO_COLOR; export TERM=xterm; " + send),
                StartsWith("\r\x1B[KSending to http://127.0.0.1:1 ... 0 s\r\x1B[Ktvtool: http"));
    EXPECT_THAT(Script("export NO_COLOR=1; " + send),
                StartsWith("Sending to http://127.0.0.1:1 ...\r\ntvtool: "));
}

}  // namespace
}  // namespace tvtest
