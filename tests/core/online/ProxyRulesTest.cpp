// Which proxy a request takes, as the environment sets it, and how the proxy is named to the user.

#include <gtest/gtest.h>

#include <map>

#include "core/online/HttpFailure.h"
#include "core/online/ProxyRules.h"

using namespace vantor::online;

namespace {

ProxyChoice choose(const std::map<std::string, std::string>& environment, std::string_view url_scheme,
                   std::string_view host, int port) {
    return ProxyFromEnvironment(
        url_scheme, host, port, [&](const std::string& name) -> std::optional<std::string> {
            const auto found = environment.find(name);
            return found == environment.end() ? std::nullopt : std::optional(found->second);
        });
}

TEST(ProxyRules, EachSchemeReadsItsOwnSettingLowerCaseFirst) {
    const std::map<std::string, std::string> both{{"http_proxy", "http://plain.example:3128"},
                                                  {"HTTPS_PROXY", "secure.example:8443"}};
    const ProxyChoice http = choose(both, "http", "updates.example", 80);
    ASSERT_TRUE(http.proxy);
    EXPECT_EQ(http.proxy->shown(), "http://plain.example:3128");
    EXPECT_EQ(http.proxy->source, "http_proxy");
    const ProxyChoice https = choose(both, "https", "updates.example", 443);
    ASSERT_TRUE(https.proxy);
    EXPECT_EQ(https.proxy->shown(), "http://secure.example:8443");
    EXPECT_EQ(https.proxy->source, "HTTPS_PROXY");
    EXPECT_FALSE(choose({{"http_proxy", "plain.example:1"}}, "https", "updates.example", 443).proxy)
        << "an https:// address does not fall back to http_proxy";
    EXPECT_EQ(
        choose({{"http_proxy", "a.example:1"}, {"HTTP_PROXY", "b.example:2"}}, "http", "x", 80).proxy->host,
        "a.example");
    EXPECT_EQ(choose({{"http_proxy", " "}, {"HTTP_PROXY", "b.example:2"}}, "http", "x", 80).proxy->host,
              "b.example");
}

TEST(ProxyRules, NoProxyNamesHostsDomainsPortsAndEverything) {
    const std::map<std::string, std::string> env{
        {"http_proxy", "proxy.example:3128"},
        {"no_proxy", "localhost, .intra.example,build.example:8080,10.0.0.7,[::1]"}};
    EXPECT_FALSE(choose(env, "http", "localhost", 80).proxy);
    EXPECT_FALSE(choose(env, "http", "files.intra.example", 80).proxy);
    EXPECT_FALSE(choose(env, "http", "INTRA.example", 80).proxy);
    EXPECT_TRUE(choose(env, "http", "notintra.example", 80).proxy) << "a suffix counts only at a dot";
    EXPECT_FALSE(choose(env, "http", "build.example", 8080).proxy);
    EXPECT_TRUE(choose(env, "http", "build.example", 80).proxy) << "the entry names port 8080 only";
    EXPECT_FALSE(choose(env, "http", "10.0.0.7", 80).proxy);
    EXPECT_FALSE(choose(env, "http", "::1", 80).proxy);
    EXPECT_TRUE(choose(env, "http", "127.0.0.1", 80).proxy) << "loopback is not bypassed unless listed";
    EXPECT_FALSE(choose({{"http_proxy", "p:1"}, {"NO_PROXY", "*"}}, "http", "any.example", 80).proxy);
    const std::map<std::string, std::string> v6{{"http_proxy", "p:1"}, {"no_proxy", "[fd00::5]:8080"}};
    EXPECT_FALSE(choose(v6, "http", "fd00::5", 8080).proxy);
    EXPECT_TRUE(choose(v6, "http", "fd00::5", 80).proxy);
}

TEST(ProxyRules, CredentialsAreReadDecodedAndNeverShown) {
    const auto proxy = ParseProxyUrl("http://shop%40north:pa%3Ass@[fd00::5]:3128/");
    ASSERT_TRUE(proxy);
    EXPECT_EQ(proxy->user, "shop@north");
    EXPECT_EQ(proxy->password, "pa:ss");
    EXPECT_EQ(proxy->host, "fd00::5");
    EXPECT_EQ(proxy->shown(), "http://[fd00::5]:3128");
    EXPECT_EQ(BasicProxyAuthorization(*proxy), "Basic c2hvcEBub3J0aDpwYTpzcw==");
    EXPECT_EQ(ParseProxyUrl("proxy.example")->port, 1080);
    EXPECT_FALSE(ParseProxyUrl("proxy.example")->hasCredentials());
}

TEST(ProxyRules, ASettingThatCannotBeUsedIsSaidWithoutItsPassword) {
    for (const char* setting :
         {"socks5://user:secret@p:1080", "http://user:secret@p:99999", "http://user:secret@:8",
          "http://us%zzer:secret@p:8", "http://user:secret@[fd00::1:8"}) {
        SCOPED_TRACE(setting);
        const ProxyChoice choice = choose({{"https_proxy", setting}}, "https", "updates.example", 443);
        EXPECT_FALSE(choice.proxy);
        EXPECT_TRUE(choice.problem.starts_with("The proxy setting https_proxy cannot be used: "))
            << choice.problem;
        EXPECT_EQ(choice.problem.find("secret"), std::string::npos) << choice.problem;
    }
}

TEST(HttpFailureText, SaysWhatHappenedAndNamesTheProxyNotTheInternet) {
    HttpFailure auth{HttpFailure::Kind::ProxyAuthentication, "updates.example:443",
                     "http://127.0.0.1:8888 (from https_proxy)"};
    EXPECT_EQ(
        HttpFailureText(auth),
        "The proxy http://127.0.0.1:8888 (from https_proxy) asks for a user name and password. Give them in "
        "the proxy setting (http://USER:PASSWORD@host:port) and try again.");
    auth.credentialsGiven = true;
    EXPECT_NE(HttpFailureText(auth).find("did not accept the user name and password"), std::string::npos);
    const HttpFailure refused{HttpFailure::Kind::ServerRefused, "127.0.0.1:9"};
    EXPECT_EQ(
        DownloadFailureMessage(refused).text,
        "The server 127.0.0.1:9 refused the connection: it is not running, or not at this address. Check the "
        "address, or try again later.");
    EXPECT_EQ(DownloadFailureMessage(refused).title, "Cannot Establish Connection");
    for (const auto kind :
         {HttpFailure::Kind::Tls, HttpFailure::Kind::Damaged, HttpFailure::Kind::BadRedirect,
          HttpFailure::Kind::ProxyRefused, HttpFailure::Kind::ServerRefused}) {
        const std::string text = HttpFailureText({kind, "s:1", "http://p:2", false, "why"});
        EXPECT_EQ(text.find("Internet connection"), std::string::npos) << text;
    }
}

}  // namespace
