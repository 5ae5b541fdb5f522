#pragma once

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include "engine/content/ComponentRegistry.h"
#include "engine/ui/UiTestSupport.h"
#include "game/ui/InterfaceTestSupport.h"
#include "online/EmbeddedService.h"
#include "online/PlayfabManager.h"
#include "persistence/settings/GameSettings.h"
#include "support/ReservedPort.h"
#include "support/TestBackend.h"
#include "ui/popup/PopupManager.h"

namespace korvex::test {

using VelmorLib::Playfab::FailureRegistry;
using VelmorLib::Playfab::PlayfabManager;
using VelmorLib::Playfab::UserDataPermission;
using VelmorLib::Popup::PopupManager;
using VelmorLib::Popup::YesNoPopup;

/// 2030-03-10 12:00 UTC as the facade's clock.
inline const VelmorLib::Playfab::DateTime kFacadeNow =
    VelmorLib::Playfab::DateTime(std::chrono::milliseconds(backend::UtcMs(2030, 3, 10, 12)));

/// A loopback host that takes connections and never answers: the kernel completes each
/// handshake into the listen backlog and nothing ever reads it.
class SilentHost {
public:
    SilentHost() : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(fd_, 256) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("no loopback port to listen on");
        port_ = ntohs(address.sin_port);
    }
    ~SilentHost() { ::close(fd_); }
    SilentHost(const SilentHost&) = delete;
    SilentHost& operator=(const SilentHost&) = delete;
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }

private:
    int fd_;
    int port_ = 0;
};

/// The facade on a fresh engine, talking to a real service on a loopback port that serves the
/// game's own content. The service can be stopped and started again on the same port, which
/// stays reserved for the test meanwhile.
class OnlineTest : public UiFixture {
protected:
    OnlineTest()
        : backend_(std::make_unique<backend::test::TestBackend>([this](backend::ServerOptions& options) {
              options.contentDir = KORVEX_CONTENT_DIR;
              options.port = port_.port();
              if (serviceOptions_) serviceOptions_(options);
          })) {
        RegisterInterfaceTypes();
        PlayfabManager::SetEmbeddedServiceStarter(&VelmorLib::Playfab::StartEmbeddedService);
        auto& registry = engine::ComponentRegistry::Get();
        if (!registry.Find("PopupManager")) RegisterPopupComponents(registry);
        static const bool settingsLoaded = LoadGameSettings().ok();
        EXPECT_TRUE(settingsLoaded);
        facade_ = Spawn("PlayfabManager").AddComponent<PlayfabManager>();
        facade_->backendUrl = "http://127.0.0.1:" + std::to_string(port_.port());
        facade_->imageDownloadAttempts = 1;
        facade_->utcNow = [this] { return now_; };
        facade_->openUrl = [this](const std::string& url) { openedUrls_.push_back(url); };
    }

    backend::test::TestBackend& service() { return *backend_; }
    /// Restarts the service (same port and database) with `tweak` applied to its options.
    void ReconfigureService(std::function<void(backend::ServerOptions&)> tweak) {
        serviceOptions_ = std::move(tweak);
        backend_->Restart();
    }
    PlayfabManager& facade() { return *facade_; }

    /// Steps frames until `done` holds: a frame only when it can deliver something, so frame
    /// counts do not depend on how fast the service answers. False after 60 s of waiting.
    bool StepUntil(const std::function<bool()>& done, int maxFrames = 20000) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        for (int frames = 0; frames < maxFrames;) {
            if (done()) return true;
            if (std::chrono::steady_clock::now() > deadline) return false;
            if (facade_->Client().AwaitingNetwork()) {
                std::this_thread::sleep_for(std::chrono::microseconds(200));
                continue;
            }
            Frame();
            ++frames;
        }
        return done();
    }

    /// Runs a routine on the facade to its end.
    void Run(engine::Routine routine) {
        engine::RoutineHandle running = facade_->StartRoutine(std::move(routine));
        ASSERT_TRUE(StepUntil([&] { return !running.IsRunning(); })) << "routine did not end";
    }
    /// Runs a routine that yields a value, and takes it.
    template <typename T>
    T Take(engine::Task<T> task) {
        auto out = std::make_shared<std::optional<T>>();
        Run([](engine::Task<T> inner, std::shared_ptr<std::optional<T>> into) -> engine::Routine {
            *into = co_await inner;
        }(std::move(task), out));
        return out->has_value() ? std::move(**out) : T{};
    }
    /// A silent batch run to its end; its failures.
    FailureRegistry Batch(std::vector<engine::Routine> routines) {
        return Take(facade_->RequestConcurrentlySilent(std::move(routines)));
    }
    static std::vector<engine::Routine> Routines(engine::Routine a) {
        std::vector<engine::Routine> list;
        list.push_back(std::move(a));
        return list;
    }

    /// Logs the facade in with `customId`; the service's view of that player.
    backend::test::Player Login(const std::string& customId) {
        Run(facade_->PlayfabLogin(customId, {}));
        EXPECT_FALSE(facade_->loggedPlayerId.empty());
        return Me();
    }
    backend::test::Player Me() { return {facade_->loggedPlayerId, facade_->Client().ticket()}; }

    /// The open popup whose object is `name`, or null.
    VelmorLib::Popup::PopupWindow* Shown(const std::string& name) {
        PopupManager* popups = PopupManager::Instance().Get();
        if (!popups) return nullptr;
        for (const auto& loaded : popups->loadedPopups()) {
            VelmorLib::Popup::PopupWindow* popup = loaded.Get();
            if (popup && popup->isOpen && popup->gameObject().name() == name) return popup;
        }
        return nullptr;
    }
    YesNoPopup* OpenPopup(const std::string& name) { return dynamic_cast<YesNoPopup*>(Shown(name)); }

    VelmorLib::Playfab::DateTime now_ = kFacadeNow;
    std::vector<std::string> openedUrls_;

private:
    backend::test::ReservedPort port_;
    std::function<void(backend::ServerOptions&)> serviceOptions_;
    std::unique_ptr<backend::test::TestBackend> backend_;
    PlayfabManager* facade_ = nullptr;
};

}  // namespace korvex::test
