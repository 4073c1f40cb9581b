#include "kirav/shell/app-services.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "kirav/app/place-search.hpp"
#include "kirav/app/report-controller.hpp"
#include "kirav/app/search-controller.hpp"
#include "kirav/app/service-settings.hpp"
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

// The hosted services of the settings: one policy, whose URL test the one client applies to
// every request, for the reading token, the literature service and search alike.
void installHostedServices(app::Bridge& bridge, std::shared_ptr<runtime::KeyValueStore> store) {
  const app::ServiceSettings settings = app::readServiceSettings([](const char* name) { return std::getenv(name); });
  // Only the setting's name: a value may hold a key.
  for (const auto& name : settings.refused)
    std::fprintf(stderr, "kirav-sh: the %s setting breaks the service rules and is ignored\n", name.c_str());
  auto policy = std::make_shared<runtime::DesktopServicePolicy>(app::servicePolicy(settings));
  HttpClientOptions options;
  options.allows = [policy](std::string_view u) { return policy->allows(u); };
  options.development = settings.development;
  std::shared_ptr<runtime::HttpClient> http = createHttpClient(std::move(options));
  if (!settings.config.apiBaseUrl.empty()) {
    app::ReaderBootstrapStore::Options reader;
    reader.http = http;
    reader.apiBaseUrl = settings.config.apiBaseUrl;
    reader.development = settings.development;
    bridge.setReaderServices(std::move(reader));
  }
  app::LabsServices labs;
  labs.store = store;
  labs.http = http;
  labs.endpoint = {settings.config.apiBaseUrl, settings.development};
  bridge.setLabsServices(std::move(labs));
  app::LiteratureServices literature;
  literature.http = http;
  literature.graphqlEndpoint = settings.config.graphqlEndpoint;
  literature.apiBaseUrl = settings.config.apiBaseUrl;
  literature.development = settings.development;
  literature.store = store;
  bridge.setLiteratureServices(std::move(literature));
  // Verse search on the same client: the policy grants its one path; the key goes in its header.
  app::SearchServices search;
  search.store = std::move(store);
  if (!settings.searchOrigin.empty() && !settings.searchKey.empty()) {
    search.http = http;
    search.node = settings.searchOrigin;
    search.apiKey = settings.searchKey;
  }
  bridge.setSearchServices(std::move(search));
}

}  // namespace

void installAppServices(app::Bridge& bridge, bool browserDownloads) {
  app::PanchangServices services;
  services.store = std::make_shared<DeviceStorageOnDemand>();
  // The workspace's records live in the same database as the almanac's settings.
  bridge.setJyotishServices(app::JyotishServices{services.store, {}});
  app::ReportServices reports;
  reports.store = services.store;
  reports.outputs.browserDownloads = browserDownloads;
  bridge.setReportServices(std::move(reports));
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
  auto store = services.store;
  bridge.setPanchangServices(std::move(services));
  installHostedServices(bridge, std::move(store));
}

}  // namespace kirav::shell
