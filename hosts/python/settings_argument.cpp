// SPDX-License-Identifier: BSD-2-Clause
#include "settings_argument.h"

#include <array>
#include <climits>
#include <cstddef>
#include <string>
#include <string_view>

#include "argument_text.h"
#include "zanfor_rizazeridez.h"

namespace py = pybind11;

namespace zanfor::python {

namespace {

struct Named {
    const char *name;
    uint32_t value;
};

// The names the command-line tool and the GStreamer element use.
constexpr std::array<Named, 2> kModes{{
    {"dark-curve", ENHANCE_MODE_DARK_CURVE},
    {"black-stretch", ENHANCE_MODE_BLACK_STRETCH},
}};
constexpr std::array<Named, 2> kActiveAreas{{
    {"full", ZANFOR_ACTIVE_AREA_FULL},
    {"auto", ZANFOR_ACTIVE_AREA_AUTO},
}};
constexpr std::array<Named, 2> kEdges{{
    {"whole", ZANFOR_EDGES_WHOLE},
    {"library", ZANFOR_EDGES_LIBRARY},
}};

// "mode must be 'dark-curve' (1) or 'black-stretch' (2), not "
template <std::size_t N>
std::string choice_rule(const char *what, const std::array<Named, N> &table, bool numbers) {
    std::string rule = std::string(what) + " must be ";
    for (std::size_t i = 0; i < N; ++i) {
        if (i > 0) rule += i + 1 == N ? " or " : ", ";
        rule += "'" + std::string(table[i].name) + "'";
        if (numbers) rule += " (" + std::to_string(table[i].value) + ")";
    }
    return rule + ", not ";
}

// A name of the table or, when numbers are allowed, its number.
template <std::size_t N>
uint32_t choice(const py::handle &object, const char *what, const std::array<Named, N> &table, bool numbers) {
    if (py::isinstance<py::str>(object)) {
        const auto name = object.cast<std::string>();
        for (const Named &entry : table)
            if (name == entry.name) return entry.value;
        throw py::value_error(choice_rule(what, table, numbers) + std::string(py::repr(object)));
    }
    if (numbers) {
        if (const auto number = integer_value(object)) {
            for (const Named &entry : table)
                if (py::int_(entry.value).equal(*number)) return entry.value;
            throw py::value_error(choice_rule(what, table, numbers) + std::string(py::repr(object)));
        }
    }
    throw py::type_error(choice_rule(what, table, numbers) + type_name(object));
}

uint32_t integer_in_range(const py::handle &object, const char *what, uint32_t high) {
    const std::string rule =
        std::string(what) + " must be an integer from 0 to " + std::to_string(high) + ", not ";
    const auto number = integer_value(object);
    if (!number) throw py::type_error(rule + type_name(object));
    int overflow = 0;
    const long long value = PyLong_AsLongLongAndOverflow(number->ptr(), &overflow);
    if (overflow != 0 || value < 0 || value > static_cast<long long>(high))
        throw py::value_error(rule + std::string(py::repr(object)));
    return static_cast<uint32_t>(value);
}

template <std::size_t N>
const char *name_of(uint32_t value, const std::array<Named, N> &table) {
    for (const Named &entry : table)
        if (entry.value == value) return entry.name;
    return "unknown";
}

}  // namespace

uint32_t mode_argument(const py::handle &object) { return choice(object, "mode", kModes, true); }

uint32_t strength_argument(const py::handle &object) {
    return integer_in_range(object, "strength", ENHANCE_STRENGTH_MAX);
}

uint32_t smooth_argument(const py::handle &object) {
    return integer_in_range(object, "smooth", ZANFOR_STREAM_MAX_SMOOTH);
}

ZanforActiveArea active_area_argument(const py::handle &object) {
    return static_cast<ZanforActiveArea>(choice(object, "active_area", kActiveAreas, false));
}

ZanforEdges edges_argument(const py::handle &object) {
    return static_cast<ZanforEdges>(choice(object, "edges", kEdges, false));
}

const char *mode_name(uint32_t mode) { return name_of(mode, kModes); }
const char *active_area_name(ZanforActiveArea area) { return name_of(static_cast<uint32_t>(area), kActiveAreas); }
const char *edges_name(ZanforEdges edges) { return name_of(static_cast<uint32_t>(edges), kEdges); }

}  // namespace zanfor::python
