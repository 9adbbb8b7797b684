/*
 * Finds and loads the algorithm library and accepts it only with a complete operation table; the
 * resulting object owns the handle, so the table must not be used after that object is gone.
 */
#include "AlgorithmComponent.h"

#include <cstdlib>

#include <dlfcn.h>

namespace kr9100 {

AlgorithmComponent::~AlgorithmComponent()
{
    dlclose(handle_);
}

std::unique_ptr<AlgorithmComponent> AlgorithmComponent::Load(const std::string& path)
{
    if (path.empty())
        return nullptr;
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return nullptr;
    auto entry = reinterpret_cast<Kr9100AlgorithmEntry>(dlsym(handle, KR9100_ALGORITHM_ENTRY));
    const Kr9100AlgorithmApi* api = entry ? entry() : nullptr;
    // The version is tested before the operations because it tells whether the table has the
    // expected layout.
    const bool usable = api && api->version == KR9100_ALGORITHM_VERSION && api->prepare && api->release &&
                        api->acquireWorkArea && api->releaseWorkArea && api->extract && api->merge &&
                        api->derive && api->search;
    if (!usable) {
        dlclose(handle);
        return nullptr;
    }
    return std::unique_ptr<AlgorithmComponent>(new AlgorithmComponent(handle, api));
}

std::string AlgorithmComponent::ConfiguredPath()
{
    if (const char* configured = std::getenv(kAlgorithmPathVariable))
        return configured;
    // Asks the loader which file holds this function: "/opt/lib/x.so" leads to
    // "/opt/lib/kr9100_algorithm.so", and a name without a slash to the current folder.
    Dl_info self{};
    if (!dladdr(reinterpret_cast<void*>(&AlgorithmComponent::ConfiguredPath), &self) || !self.dli_fname)
        return {};
    std::string folder = self.dli_fname;
    const size_t slash = folder.rfind('/');
    folder = slash == std::string::npos ? std::string("./") : folder.substr(0, slash + 1);
    return folder + kDefaultAlgorithmFile;
}

} // namespace kr9100
