#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "testing/test_pki.h"

namespace httplib {
class SSLServer;
struct Request;
struct Response;
}  // namespace httplib

namespace updater_testing {

// Serves a folder over HTTPS on 127.0.0.1 with Range support, and lets a test replace the
// answer for one path. Records every request's path and Range header.
class HttpsServer final {
public:
    enum class Behaviour { normal, ignoreRange, breakMidway, extraByte, shortBody };

    HttpsServer(const std::string& dir, const Identity& serverIdentity, const std::string& workDir);
    ~HttpsServer();

    [[nodiscard]] std::string baseUrl() const;
    void setStatus(const std::string& path, int status);
    void setBehaviour(const std::string& path, Behaviour behaviour);
    [[nodiscard]] std::vector<std::string> rangesFor(const std::string& path) const;
    [[nodiscard]] int requestCount(const std::string& path) const;

private:
    void handle(const httplib::Request& req, httplib::Response& res);

    std::string dir_;
    std::unique_ptr<httplib::SSLServer> server_;
    std::thread thread_;
    int port_ = 0;
    mutable std::mutex mutex_;
    std::vector<std::pair<std::string, std::string>> requests_;  // path, Range
    std::vector<std::pair<std::string, int>> statuses_;
    std::vector<std::pair<std::string, Behaviour>> behaviours_;
};

}  // namespace updater_testing
