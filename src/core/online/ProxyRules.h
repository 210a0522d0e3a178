#pragma once

// Which forward proxy a request goes through, as programs on Linux read it from the environment:
// http_proxy for http:// addresses, https_proxy for https:// ones, no_proxy for the hosts that are
// reached directly, each also in upper case. The proxy's address may carry a user name and a
// password; they are sent to the proxy and shown nowhere.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace vantor::online {

struct ProxyServer {
    std::string host;  // without brackets for an IPv6 address
    int port = 0;
    std::string user;  // percent-decoded
    std::string password;
    std::string source;  // where the setting came from: "https_proxy", "the system's settings"

    bool hasCredentials() const { return !user.empty() || !password.empty(); }
    // "http://proxy.example:3128": the proxy as the user may be told of it, never with credentials.
    std::string shown() const;
};

// "http://user:secret@proxy.example:3128", "proxy.example:3128" or "http://proxy.example" (port
// 1080, as curl takes it). Only http:// proxies are spoken to; `why` says what is wrong otherwise,
// without repeating the text (it may hold a password).
std::optional<ProxyServer> ParseProxyUrl(std::string_view text, std::string* why = nullptr);

// True when the no_proxy list names `host`: "*" names every host; "example.com" and ".example.com"
// name it and every host under it; an entry with ":port" names that port only.
bool ProxyBypassed(std::string_view noProxy, std::string_view host, int port);

struct ProxyChoice {
    std::optional<ProxyServer> proxy;  // none: the server is reached directly
    std::string problem;               // a setting that cannot be used, said in a sentence
};

using EnvironmentLookup = std::function<std::optional<std::string>(const std::string& name)>;

// The proxy of a request to scheme://host:port, from the environment that `lookup` reads.
ProxyChoice ProxyFromEnvironment(std::string_view scheme, std::string_view host, int port,
                                 const EnvironmentLookup& lookup);

// The value of a Proxy-Authorization header: "Basic " and the base64 of "user:password".
std::string BasicProxyAuthorization(const ProxyServer& proxy);

}  // namespace vantor::online
