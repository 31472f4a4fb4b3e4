// SPDX-License-Identifier: BSD-2-Clause
#include "settings_argument.h"

#include <climits>
#include <string>

#include "argument_text.h"

namespace py = pybind11;

namespace zanfor::python {

namespace {

// "strength must be 0 (no change) to 10, not "
std::string rule_of(const ZanforSettingInfo &info) {
    return std::string(info.key) + " must be " + info.rule + ", not ";
}

// Tries the value on throwaway settings, so the stream layer's own rule decides and no range is
// repeated here.
bool allowed(ZanforSettingId id, uint32_t value) {
    ZanforStreamSettings scratch;
    zanfor_stream_default_settings(&scratch);
    return zanfor_setting_set(&scratch, id, value) == 0;
}

}  // namespace

uint32_t setting_argument(const py::handle &object, ZanforSettingId id) {
    const ZanforSettingInfo &info = *zanfor_setting_info(id);
    // Choices by name, integers and modes by number.
    const bool by_name = info.kind == ZANFOR_SETTING_KIND_CHOICE;
    // Mode is accepted both ways. Any other choice given as a number matches neither branch and
    // ends in the TypeError below.
    const bool by_number = info.kind == ZANFOR_SETTING_KIND_INTEGER || id == ZANFOR_SETTING_MODE;
    if (by_name && py::isinstance<py::str>(object)) {
        const auto text = object.cast<std::string>();
        uint32_t value = 0;
        // A NUL would end the text early for the stream layer.
        if (text.find('\0') == std::string::npos && zanfor_setting_parse(id, text.c_str(), &value, nullptr, 0) == 0)
            return value;
        throw py::value_error(rule_of(info) + std::string(py::repr(object)));
    }
    if (by_number) {
        if (const auto number = integer_value(object)) {
            int overflow = 0;
            // A huge int such as 2**70 sets overflow instead of raising OverflowError, so it gets
            // the ValueError that names the rule. The bounds are tested before the cast, which
            // would turn 4294967301 into a valid strength of 5.
            const long long value = PyLong_AsLongLongAndOverflow(number->ptr(), &overflow);
            if (overflow == 0 && value >= 0 && value <= static_cast<long long>(UINT32_MAX) &&
                allowed(id, static_cast<uint32_t>(value)))
                return static_cast<uint32_t>(value);
            throw py::value_error(rule_of(info) + std::string(py::repr(object)));
        }
    }
    // Reached when the type itself is wrong, for example a float, None or a bool, so the message
    // gives the type and not the value.
    throw py::type_error(rule_of(info) + type_name(object));
}

py::arg_v setting_keyword(ZanforSettingId id) {
    const ZanforSettingInfo &info = *zanfor_setting_info(id);
    // A choice shows its default by name, so the Python signature reads as a caller would write
    // it.
    if (info.kind == ZANFOR_SETTING_KIND_CHOICE) return py::arg(info.key) = setting_name(id, info.default_value);
    return py::arg(info.key) = info.default_value;
}

const char *setting_name(ZanforSettingId id, uint32_t value) {
    const char *name = zanfor_setting_value_name(id, value);
    // The fallback means callers get a string to use even when the layer has no name for the
    // value.
    return name != nullptr ? name : "unknown";
}

uint32_t mode_argument(const py::handle &object) { return setting_argument(object, ZANFOR_SETTING_MODE); }

uint32_t strength_argument(const py::handle &object) { return setting_argument(object, ZANFOR_SETTING_STRENGTH); }

}  // namespace zanfor::python
