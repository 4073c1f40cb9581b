#include "kirav/shell/app-services.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "kirav/app/place-search.hpp"
#include "kirav/app/search-controller.hpp"
#include "kirav/literature/search.hpp"
#include "kirav/runtime/service-policy.hpp"
#include "kirav/runtime/url.hpp"
#include "kirav/shell/http-client.hpp"
#include "kirav/storage/storage.hpp"

namespace kirav::shell {

namespace {

// Opens the database on first use, so a server that never shows the almanac creates no file;
// storage that cannot be opened fails each call (the screen then says so) and is tried again.
class DeviceStorageOnDemand final : public runtime::KeyValueStore {
 public:
  std::optional<std::string> get(std::string_view key) override { return store().get(key); }
  void set(std::string_view key, std::string_view value) override { store().set(key, value); }
  void remove(std::string_view key) override { store().remove(key); }
  std::vector<std::pair<std::string, std::string>> list(std::string_view prefix) override {
    return store().list(prefix);
  }

 private:
  runtime::KeyValueStore& store() {
    std::lock_guard lock(mutex_);
    if (!store_) {
      try {
        store_ = storage::openDeviceStorage(storage::defaultStoragePath());
      } catch (const std::exception& e) {
        throw runtime::StorageError(e.what());
      }
    }
    return *store_;
  }
  std::mutex mutex_;
  std::unique_ptr<runtime::KeyValueStore> store_;
};

// The verse search service from the deployment's settings (KIRAV_SEARCH_URL, an https origin or
// in development a loopback http one, and KIRAV_SEARCH_KEY, its search-only key). The key goes
// only into the request header; a bad setting is reported without it.
app::SearchServices searchServices(std::shared_ptr<runtime::KeyValueStore> store) {
  app::SearchServices services;
  services.store = std::move(store);
  const char* url = std::getenv("KIRAV_SEARCH_URL");
  const char* key = std::getenv("KIRAV_SEARCH_KEY");
  if (!url || !*url) return services;
  runtime::ServiceConfig config;
  config.searchUrl = url;
  config.searchApiKey = key ? key : "";
  const auto parsed = runtime::parseUrl(config.searchUrl);
  const bool development = parsed && parsed->scheme == "http" && runtime::isLoopbackHost(parsed->host);
  try {
    auto policy =
        std::make_shared<runtime::DesktopServicePolicy>(runtime::createDesktopServicePolicy(config, development));
    if (!runtime::isSearchApiKey(config.searchApiKey)) {
      std::fprintf(stderr, "kirav-sh: KIRAV_SEARCH_KEY must be the search service's search-only key; search is off\n");
      return services;
    }
    HttpClientOptions options;
    options.allows = [policy](std::string_view u) { return policy->allows(u); };
    options.development = development;
    options.maxBodyBytes = literature::MAX_SEARCH_ANSWER_BYTES;
    services.http = createHttpClient(std::move(options));
    services.node = parsed->origin();
    services.apiKey = config.searchApiKey;
  } catch (const runtime::ServiceConfigError&) {
    std::fprintf(stderr, "kirav-sh: KIRAV_SEARCH_URL must be an https origin (http only to loopback); search is off\n");
  }
  return services;
}

}  // namespace

void installAppServices(app::Bridge& bridge) {
  app::PanchangServices services;
  services.store = std::make_shared<DeviceStorageOnDemand>();
  // The workspace's records live in the same database as the almanac's settings.
  bridge.setJyotishServices(app::JyotishServices{services.store, {}});
  bridge.setSearchServices(searchServices(services.store));
  const char* setting = std::getenv("KIRAV_PLACE_SEARCH_URL");
  if (setting && *setting) {
    const auto url = runtime::parseUrl(setting);
    const bool secure = url && url->scheme == "https";
    const bool development = url && url->scheme == "http" && runtime::isLoopbackHost(url->host);
    if (url && (secure || development) && url->pathname() == "/" && url->username.empty() && url->password.empty()) {
      const std::string origin = url->origin();
      auto policy = std::make_shared<runtime::DesktopServicePolicy>(
          std::vector<runtime::ServiceScope>{{origin, "/v1/search", false}});
      HttpClientOptions options;
      options.allows = [policy](std::string_view u) { return policy->allows(u); };
      options.development = development;
      options.maxBodyBytes = app::kMaxPlaceAnswerBytes;
      services.http = createHttpClient(std::move(options));
      services.placeSearchBaseUrl = origin;
    } else {
      std::fprintf(stderr,
                   "kirav-sh: KIRAV_PLACE_SEARCH_URL must be an https origin (http only to loopback); "
                   "places are searched offline\n");
    }
  }
  bridge.setPanchangServices(std::move(services));
}

}  // namespace kirav::shell
