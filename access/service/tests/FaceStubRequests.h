#pragma once

// What the face-terminal stub was asked: the requests to one path in order, one field of a request.

#include "tools/ctrlsim/face/FaceTerminalSim.h"

#include <string>
#include <vector>

namespace facetest {

inline std::vector<facesim::HttpRequest> RequestsTo(const facesim::FaceTerminalSim& stub, const std::string& path)
{
    std::vector<facesim::HttpRequest> found;
    for (const auto& r : stub.Requests())
        if (r.path == path)
            found.push_back(r);
    return found;
}

// The value of the request's field `name`; empty when it has none.
inline std::string FieldOf(const facesim::HttpRequest& r, const std::string& name)
{
    for (const auto& [key, value] : r.fields)
        if (key == name)
            return value;
    return {};
}

} // namespace facetest
