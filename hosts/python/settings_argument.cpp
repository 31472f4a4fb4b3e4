// SPDX-License-Identifier: BSD-2-Clause
#include "settings_argument.h"

#include <array>
#include <string>
#include <string_view>

#include "argument_text.h"
#include "zanfor_rizazeridez.h"

namespace py = pybind11;

namespace zanfor::python {

namespace {

struct ModeName {
    std::string_view name;
    uint32_t mode;
};

// The names the command-line tool and the GStreamer element use.
constexpr std::array<ModeName, 2> kModes{{
    {"dark-curve", ENHANCE_MODE_DARK_CURVE},
    {"black-stretch", ENHANCE_MODE_BLACK_STRETCH},
}};

constexpr const char *kModeRule = "mode must be 'dark-curve' (1) or 'black-stretch' (2), not ";

}  // namespace

uint32_t mode_argument(const py::handle &object) {
    if (py::isinstance<py::str>(object)) {
        const auto name = object.cast<std::string>();
        for (const ModeName &entry : kModes)
            if (entry.name == name) return entry.mode;
        throw py::value_error(kModeRule + std::string(py::repr(object)));
    }
    if (const auto number = integer_value(object)) {
        for (const ModeName &entry : kModes)
            if (py::int_(entry.mode).equal(*number)) return entry.mode;
        throw py::value_error(kModeRule + std::string(py::repr(object)));
    }
    throw py::type_error(kModeRule + type_name(object));
}

uint32_t strength_argument(const py::handle &object) {
    const std::string rule = "strength must be an integer from 0 to " + std::to_string(ENHANCE_STRENGTH_MAX) + ", not ";
    const auto number = integer_value(object);
    if (!number) throw py::type_error(rule + type_name(object));
    for (uint32_t strength = 0; strength <= ENHANCE_STRENGTH_MAX; ++strength)
        if (py::int_(strength).equal(*number)) return strength;
    throw py::value_error(rule + std::string(py::repr(object)));
}

}  // namespace zanfor::python
