#pragma once

#include "KR9100Algorithm.h"

#include <memory>
#include <string>

namespace kr9100 {

// Name of the environment variable that points at the algorithm component.
constexpr const char* kAlgorithmPathVariable = "KR9100_ALGORITHM";
// File looked for beside libKR9100_SDK.so when the variable is unset.
constexpr const char* kDefaultAlgorithmFile = "kr9100_algorithm.so";

// A loaded algorithm component; unloaded when destroyed.
class AlgorithmComponent {
public:
    ~AlgorithmComponent();
    AlgorithmComponent(const AlgorithmComponent&) = delete;
    AlgorithmComponent& operator=(const AlgorithmComponent&) = delete;

    // Null when the file is missing, cannot be loaded or offers no usable table.
    static std::unique_ptr<AlgorithmComponent> Load(const std::string& path);
    // The configured path: the environment variable, else the default file beside the library.
    static std::string ConfiguredPath();

    const Kr9100AlgorithmApi& Api() const { return *api_; }

private:
    AlgorithmComponent(void* handle, const Kr9100AlgorithmApi* api) : handle_(handle), api_(api) {}
    void* handle_;
    const Kr9100AlgorithmApi* api_;
};

} // namespace kr9100
