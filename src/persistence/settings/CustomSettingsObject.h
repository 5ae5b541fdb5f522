#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "engine/content/Content.h"
#include "engine/content/Result.h"
#include "engine/platform/Log.h"

namespace VelmorLib::Settings {

/// How a settings type shows in the content editor and where its default instance is stored.
/// Only `defaultPath` matters at run time.
struct CustomSettingsAttribute {
    std::string label;
    std::vector<std::string> tags;
    std::string defaultPath;
};

/// Base of the global settings assets. A derived type T provides
///     static const CustomSettingsAttribute& Attribute();
/// and may provide
///     static engine::Result<void> ValidateDefault(const T&);
/// which must pass before the instance is handed out.
class CustomSettingsObject {
public:
    /// Default instances live in this content folder: defaultPath "KorvexSettings" is the
    /// address "settings/KorvexSettings" (content/settings/KorvexSettings.json).
    static constexpr std::string_view kDefaultFolder = "settings/";

    static std::string DefaultAddress(const CustomSettingsAttribute& attribute) {
        return std::string(kDefaultFolder) + attribute.defaultPath;
    }

    /// The default instance of T, loaded and validated on first use and kept for the process.
    /// A failure is not remembered: the next call tries again, so a start-up check reports the
    /// real cause instead of an empty result cached by an earlier caller.
    template <typename T>
    static engine::Result<const T*> LoadDefaultSettings() {
        auto loaded = Default(typeid(T), []() -> engine::Result<const void*> {
            auto asset = engine::Content::LoadAsset<T>(DefaultAddress(T::Attribute()));
            if (!asset) return engine::Failure(asset.error());
            if constexpr (requires { T::ValidateDefault(*asset.value()); }) {
                auto valid = T::ValidateDefault(*asset.value());
                if (!valid) return engine::Failure(valid.error());
            }
            return static_cast<const void*>(asset.value());
        });
        if (!loaded) return engine::Failure(loaded.error());
        return static_cast<const T*>(loaded.value());
    }

    /// LoadDefaultSettings for callers that can only go on without: null (and the reason in
    /// the log) when the asset is missing or invalid.
    template <typename T>
    static const T* GetDefaultSettings() {
        auto loaded = LoadDefaultSettings<T>();
        if (loaded) return loaded.value();
        engine::Log::Error(loaded.error());
        return nullptr;
    }

protected:
    CustomSettingsObject() = default;

private:
    // Entries are kept per content root folder: after Content::SetRoot to another folder the
    // defaults of that folder are loaded, while pointers handed out before stay valid (the
    // content store never frees them).
    static engine::Result<const void*> Default(std::type_index type,
                                               const std::function<engine::Result<const void*>()>& load);
};

}  // namespace VelmorLib::Settings
