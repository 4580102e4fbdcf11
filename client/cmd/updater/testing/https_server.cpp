#include "testing/https_server.h"

#include <httplib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "testing/release_fixture.h"

namespace updater_testing {

HttpsServer::HttpsServer(const std::string& dir, const Identity& serverIdentity, const std::string& workDir)
    : dir_(dir)
{
    const std::string certPath = workDir + "/server-cert.pem";
    const std::string keyPath = workDir + "/server-key.pem";
    writeText(certPath, serverIdentity.certPem());
    writeText(keyPath, serverIdentity.keyPemPkcs8(), 0600);
    server_ = std::make_unique<httplib::SSLServer>(certPath.c_str(), keyPath.c_str());
    if (!server_->is_valid()) {
        throw std::runtime_error("https server set-up failed");
    }
    server_->Get(".*", [this](const httplib::Request& req, httplib::Response& res) { handle(req, res); });
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0) {
        throw std::runtime_error("https server bind failed");
    }
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    while (!server_->is_running()) {
        std::this_thread::yield();
    }
}

HttpsServer::~HttpsServer()
{
    server_->stop();
    if (thread_.joinable()) {
        thread_.join();
    }
}

std::string HttpsServer::baseUrl() const
{
    return "https://127.0.0.1:" + std::to_string(port_);
}

void HttpsServer::setStatus(const std::string& path, int status)
{
    std::lock_guard<std::mutex> lock(mutex_);
    statuses_.emplace_back(path, status);
}

void HttpsServer::setBehaviour(const std::string& path, Behaviour behaviour)
{
    std::lock_guard<std::mutex> lock(mutex_);
    behaviours_.emplace_back(path, behaviour);
}

std::vector<std::string> HttpsServer::rangesFor(const std::string& path) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> out;
    for (const auto& [p, r] : requests_) {
        if (p == path) {
            out.push_back(r);
        }
    }
    return out;
}

int HttpsServer::requestCount(const std::string& path) const
{
    return static_cast<int>(rangesFor(path).size());
}

void HttpsServer::handle(const httplib::Request& req, httplib::Response& res)
{
    // The library would slice bodies by the Range header itself; this handler answers
    // ranges on its own so that it can also answer them wrongly.
    const_cast<httplib::Request&>(req).ranges.clear();
    int status = 0;
    Behaviour behaviour = Behaviour::normal;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        requests_.emplace_back(req.path, req.get_header_value("Range"));
        for (const auto& [p, s] : statuses_) {
            if (p == req.path) {
                status = s;
            }
        }
        for (const auto& [p, b] : behaviours_) {
            if (p == req.path) {
                behaviour = b;
            }
        }
    }
    if (status != 0) {
        res.status = status;
        res.set_content("status " + std::to_string(status), "text/plain");
        return;
    }
    const std::string path = dir_ + req.path;
    if (req.path.find("..") != std::string::npos || !exists(path)) {
        res.status = 404;
        return;
    }
    const auto size = static_cast<size_t>(std::filesystem::file_size(path));
    size_t offset = 0;
    const std::string range = req.get_header_value("Range");
    if (!range.empty() && behaviour != Behaviour::ignoreRange && range.starts_with("bytes=")) {
        offset = std::stoull(range.substr(6));
        if (offset >= size) {
            res.status = 416;
            return;
        }
        res.status = 206;
        res.set_header("Content-Range", "bytes " + std::to_string(offset) + "-" + std::to_string(size - 1) + "/" +
                                            std::to_string(size));
    } else {
        res.status = 200;
    }
    if (behaviour == Behaviour::normal || behaviour == Behaviour::ignoreRange) {
        // Streamed from disk, so that large artifacts cost no memory here.
        auto in = std::make_shared<std::ifstream>(path, std::ios::binary);
        in->seekg(static_cast<std::streamoff>(offset));
        res.set_content_provider(size - offset, "application/octet-stream",
                                 [in](size_t, size_t length, httplib::DataSink& sink) {
                                     std::vector<char> buf(std::min<size_t>(length, 1 << 20));
                                     in->read(buf.data(), static_cast<std::streamsize>(buf.size()));
                                     const auto got = static_cast<size_t>(in->gcount());
                                     return got > 0 && sink.write(buf.data(), got);
                                 });
        return;
    }
    auto body = std::make_shared<std::string>(readText(path));
    std::string payload = body->substr(offset);
    if (behaviour == Behaviour::extraByte) {
        payload += "X";
    } else if (behaviour == Behaviour::shortBody) {
        payload.resize(payload.size() / 2);
    }
    if (behaviour == Behaviour::breakMidway) {
        auto shared = std::make_shared<std::string>(std::move(payload));
        const size_t half = shared->size() / 2;
        res.set_content_provider(shared->size(), "application/octet-stream",
                                 [shared, half](size_t off, size_t, httplib::DataSink& sink) {
                                     if (off >= half) {
                                         return false;  // drop the connection mid-body
                                     }
                                     sink.write(shared->data() + off, half - off);
                                     return true;
                                 });
        return;
    }
    res.set_content(payload, "application/octet-stream");
}

}  // namespace updater_testing
