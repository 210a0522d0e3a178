#include "core/online/HttpFailure.h"

namespace vantor::online {

namespace {

using Kind = HttpFailure::Kind;

std::string withDetail(const std::string& detail) {
    return detail.empty() ? std::string() : " (" + detail + ")";
}

std::string proxyText(const HttpFailure& f) {
    if (f.kind == Kind::ProxySetting)
        return f.detail + " Correct it (for example http://proxy.example:3128) or remove it, and try again.";
    if (f.kind == Kind::ProxyUnreachable)
        return "The proxy " + f.proxy + " cannot be reached" + withDetail(f.detail) +
               ". Check the proxy setting, or ask your network administrator.";
    if (f.kind == Kind::ProxyAuthentication && f.credentialsGiven)
        return "The proxy " + f.proxy +
               " did not accept the user name and password of the proxy setting. Correct them and try again.";
    if (f.kind == Kind::ProxyAuthentication)
        return "The proxy " + f.proxy +
               " asks for a user name and password. Give them in the proxy setting "
               "(http://USER:PASSWORD@host:port) and try again.";
    return "The proxy " + f.proxy + " refused to connect to " + f.server + withDetail(f.detail) +
           ". Ask your network administrator to allow it.";
}

}  // namespace

std::string HttpFailureText(const HttpFailure& f) {
    switch (f.kind) {
        case Kind::None:
            return {};
        case Kind::ProxySetting:
        case Kind::ProxyUnreachable:
        case Kind::ProxyAuthentication:
        case Kind::ProxyRefused:
            return proxyText(f);
        case Kind::ServerRefused:
            return "The server " + f.server +
                   " refused the connection: it is not running, or not at this address. Check the address, "
                   "or try again later.";
        case Kind::HostNotFound:
            return "The server name in " + f.server +
                   " was not found. Check the address and your Internet connection, then try again.";
        case Kind::NoAnswer:
            return "The server " + f.server + " did not answer in time. Try again later.";
        case Kind::Tls:
            return "A secure connection to " + f.server + " could not be made" + withDetail(f.detail) +
                   ": the certificate is not trusted or the server's encryption was refused. Nothing was "
                   "downloaded from it.";
        case Kind::Damaged:
            return "The reply of " + f.server + " was damaged" + withDetail(f.detail) +
                   ". Try again later; if it happens again, tell the server's owner.";
        case Kind::BadRedirect:
            return "The server " + f.server + " sent the request on to " + f.detail +
                   ", which is refused: only http:// and https:// addresses are followed, and never from "
                   "https:// to http://.";
        case Kind::CutShort:
            return "The connection with " + f.server + " broke off before the reply was whole. Try again.";
        case Kind::Stopped:
            return "The request to " + f.server + " was stopped.";
        case Kind::Other:
            break;
    }
    return "The connection with " + f.server + " failed" + withDetail(f.detail) + ". Try again later.";
}

Message DownloadFailureMessage(const HttpFailure& failure) {
    const bool noConnection = failure.kind == Kind::ServerRefused || failure.kind == Kind::HostNotFound ||
                              failure.kind == Kind::NoAnswer || failure.kind == Kind::ProxyUnreachable;
    return {noConnection ? "Cannot Establish Connection" : "Error Downloading File", HttpFailureText(failure),
            Message::Icon::Exclamation, Message::Buttons::Ok};
}

}  // namespace vantor::online
