// SPDX-License-Identifier: BSD-2-Clause
/*
 * Writes what the two editors built on MLT need to list the filter: a
 * Kdenlive effect description and a Shotcut filter folder (meta.qml and
 * ui.qml), each with a control for every setting of the stream layer's
 * vocabulary that the MLT filter acts on (look-ahead it turns off), named,
 * labelled, ranged and defaulted as the table says.
 *
 *   mlt_editor_files KDENLIVE_XML SHOTCUT_FOLDER
 */
#include <stdio.h>
#include <string.h>

#include "zanfor_stream.h"

// Prints three text files from one settings table: main gives write_file a path and a writer
// (kdenlive, shotcut_meta or shotcut_ui), and the writer prints straight to the stream it is
// handed. Integer settings become number controls and the rest become menus; shotcut_meta has no
// per-setting part. Labels and descriptions pass through escaped, with a flag that picks XML or
// JavaScript rules. Names, keys and choice names are printed raw, so the table must keep them free
// of quotes and markup characters.
static const char kTitle[] = "Contrast enhancement (Zanfor)";
static const char kDescription[] =
    "Deepens the shadows and widens the contrast of the luma, with a dark-region curve or a "
    "black-level stretch for washed-out video; neither mode brightens.";

// kdenlive and the loops of shotcut_ui share this test. The passes in shotcut_ui must agree on it,
// because the start-up code they write refers by id to controls that a later pass writes.
static int in_editors(const ZanforSettingInfo *info) { return info->id != ZANFOR_SETTING_LOOKAHEAD; }

/* Text for XML, or for a single-quoted JavaScript string in QML. */
static void escaped(FILE *out, const char *text, int qml)
{
    // Works byte by byte, so UTF-8 text passes through whole: the bytes of its longer sequences
    // never equal the ASCII characters tested here. Line breaks are copied raw, so text meant for
    // a single-quoted QML string must hold none.
    for (const char *c = text; *c != '\0'; c++) {
        if (qml && (*c == '\'' || *c == '\\'))
            fprintf(out, "\\%c", *c);
        else if (!qml && *c == '&')
            fputs("&amp;", out);
        else if (!qml && *c == '<')
            fputs("&lt;", out);
        else if (!qml && *c == '>')
            fputs("&gt;", out);
        else if (!qml && *c == '"')
            fputs("&quot;", out);
        else
            fputc(*c, out);
    }
}

/* A menu entry's label up to its colon: "Black-level stretch". */
static void short_label(FILE *out, const char *label, int qml)
{
    // The label belongs to the table and is const, so it is cut in a copy. The copy keeps at most
    // 95 bytes.
    char text[96];
    snprintf(text, sizeof text, "%s", label);
    char *colon = strchr(text, ':');
    // A label without a colon is used whole.
    if (colon != NULL)
        *colon = '\0';
    escaped(out, text, qml);
}

static void kdenlive(FILE *out)
{
    fputs("<?xml version=\"1.0\"?>\n<!DOCTYPE kpartgui>\n"
          "<!-- SPDX-License-Identifier: BSD-2-Clause; made by mlt_editor_files from the settings table -->\n"
          "<effect tag=\"zanfor\" id=\"zanfor\">\n    <name>", out);
    escaped(out, kTitle, 0);
    fputs("</name>\n    <description>", out);
    escaped(out, kDescription, 0);
    fputs("</description>\n    <author>Zanfor_RizAzerIdez developers</author>\n", out);
    for (uint32_t id = 0; id < ZANFOR_SETTING_COUNT; id++) {
        const ZanforSettingInfo *info = zanfor_setting_info(id);
        if (!in_editors(info))
            continue;
        if (info->kind == ZANFOR_SETTING_KIND_INTEGER) {
            fprintf(out, "    <parameter type=\"constant\" name=\"%s\" default=\"%u\" min=\"%u\" max=\"%u\">\n",
                    info->name, (unsigned)info->default_value, (unsigned)info->minimum, (unsigned)info->maximum);
        } else {
            // The default is written as the choice's name, not its number, so that it equals one
            // of the paramlist entries. Those are joined with semicolons: three choices a, b and c
            // give "a;b;c".
            fprintf(out, "    <parameter type=\"list\" name=\"%s\" default=\"%s\" paramlist=\"", info->name,
                    zanfor_setting_value_name(id, info->default_value));
            for (uint32_t i = 0; i < info->choice_count; i++)
                fprintf(out, "%s%s", i > 0 ? ";" : "", info->choices[i].name);
            fputs("\">\n        <paramlistdisplay>", out);
            // Kdenlive pairs these texts with paramlist by position, so both loops must run in the
            // same order. The separator here is a comma, so a short label must not contain one.
            for (uint32_t i = 0; i < info->choice_count; i++) {
                if (i > 0)
                    fputc(',', out);
                short_label(out, info->choices[i].label, 0);
            }
            fputs("</paramlistdisplay>\n", out);
        }
        fputs("        <name>", out);
        escaped(out, info->label, 0);
        fputs("</name>\n        <comment>", out);
        escaped(out, info->description, 0);
        fputs("</comment>\n    </parameter>\n", out);
    }
    fputs("</effect>\n", out);
}

static void shotcut_meta(FILE *out)
{
    fputs("// SPDX-License-Identifier: BSD-2-Clause\n"
          "// Made by mlt_editor_files from the stream layer's settings table.\n"
          "import QtQuick 2.0\nimport org.shotcut.qml 1.0\n\nMetadata {\n"
          "    type: Metadata.Filter\n    name: qsTr('", out);
    escaped(out, kTitle, 1);
    // The service name must stay the one the factory registers, and the qml entry must match the
    // file name that main builds.
    fputs("')\n    keywords: qsTr('contrast shadows black level washed out fog haze') + ' zanfor'\n"
          "    objectName: 'zanfor'\n    mlt_service: 'zanfor'\n    qml: 'ui.qml'\n}\n", out);
}

// Goes over the table four times, because QML needs the name lists, the defaults, the loading of
// values and the controls in separate places. The parts are tied together by names built from the
// setting's key: KEY_names and KEY_control.
static void shotcut_ui(FILE *out)
{
    fputs("// SPDX-License-Identifier: BSD-2-Clause\n"
          "// Made by mlt_editor_files from the stream layer's settings table.\n"
          "import QtQuick 2.12\nimport QtQuick.Controls 2.12\nimport QtQuick.Layouts 1.12\n"
          "import Shotcut.Controls 1.0 as Shotcut\n\n"
          "Item {\n    width: 420\n    height: 240\n\n"
          "    // Each choice's names, in menu order.\n", out);
    for (uint32_t id = 0; id < ZANFOR_SETTING_COUNT; id++) {
        const ZanforSettingInfo *info = zanfor_setting_info(id);
        if (!in_editors(info) || info->kind != ZANFOR_SETTING_KIND_CHOICE)
            continue;
        // The key is used here and not the name, since a QML identifier cannot hold the dash of a
        // name such as active-area.
        fprintf(out, "    readonly property var %s_names: [", info->key);
        for (uint32_t i = 0; i < info->choice_count; i++)
            fprintf(out, "%s'%s'", i > 0 ? ", " : "", info->choices[i].name);
        fputs("]\n", out);
    }
    // Defaults are set for a newly added filter alone; without this condition, opening a saved
    // project would overwrite its values.
    fputs("\n    Component.onCompleted: {\n        if (filter.isNew) {\n", out);
    for (uint32_t id = 0; id < ZANFOR_SETTING_COUNT; id++) {
        const ZanforSettingInfo *info = zanfor_setting_info(id);
        if (!in_editors(info))
            continue;
        if (info->kind == ZANFOR_SETTING_KIND_INTEGER)
            fprintf(out, "            filter.set('%s', %u);\n", info->name, (unsigned)info->default_value);
        else
            fprintf(out, "            filter.set('%s', '%s');\n", info->name,
                    zanfor_setting_value_name(id, info->default_value));
    }
    fputs("        }\n", out);
    // This pass comes after the defaults, so a new filter's controls read the values just set. For
    // a menu, indexOf gives -1 when the stored text is not a known name, and Math.max turns that
    // into 0, the first entry.
    for (uint32_t id = 0; id < ZANFOR_SETTING_COUNT; id++) {
        const ZanforSettingInfo *info = zanfor_setting_info(id);
        if (!in_editors(info))
            continue;
        if (info->kind == ZANFOR_SETTING_KIND_INTEGER)
            fprintf(out, "        %s_control.value = filter.getDouble('%s');\n", info->key, info->name);
        else
            fprintf(out, "        %s_control.currentIndex = Math.max(0, %s_names.indexOf(filter.get('%s')));\n",
                    info->key, info->key, info->name);
    }
    fputs("    }\n\n    GridLayout {\n        anchors.fill: parent\n        anchors.margins: 8\n"
          "        columns: 2\n", out);
    for (uint32_t id = 0; id < ZANFOR_SETTING_COUNT; id++) {
        const ZanforSettingInfo *info = zanfor_setting_info(id);
        if (!in_editors(info))
            continue;
        fputs("\n        Label {\n            text: qsTr('", out);
        escaped(out, info->label, 1);
        fputs("')\n            Layout.alignment: Qt.AlignRight\n            Shotcut.HoverTip { text: qsTr('", out);
        escaped(out, info->description, 1);
        fputs("') }\n        }\n", out);
        if (info->kind == ZANFOR_SETTING_KIND_INTEGER) {
            // The slider's value is a real number, so it is rounded before it is stored as the
            // integer setting.
            fprintf(out,
                    "        Shotcut.SliderSpinner {\n            id: %s_control\n"
                    "            minimumValue: %u\n            maximumValue: %u\n            decimals: 0\n"
                    "            Layout.fillWidth: true\n"
                    "            onValueChanged: filter.set('%s', Math.round(value))\n        }\n",
                    info->key, (unsigned)info->minimum, (unsigned)info->maximum, info->name);
        } else {
            // The menu shows labels but stores names: currentIndex picks from the KEY_names list,
            // so the model must keep the same choice order as that list.
            fprintf(out, "        Shotcut.ComboBox {\n            id: %s_control\n            implicitWidth: 260\n"
                         "            model: [", info->key);
            for (uint32_t i = 0; i < info->choice_count; i++) {
                fputs(i > 0 ? ", qsTr('" : "qsTr('", out);
                short_label(out, info->choices[i].label, 1);
                fputs("')", out);
            }
            fprintf(out, "]\n            onActivated: filter.set('%s', %s_names[currentIndex])\n        }\n", info->name,
                    info->key);
        }
    }
    // An empty last item takes up the spare height, which keeps the rows above together at the
    // top.
    fputs("\n        Item {\n            Layout.fillHeight: true\n        }\n    }\n}\n", out);
}

// Returns 0 on success and 1 on failure, for main to combine. An existing file is emptied on
// opening. The result of fclose counts because buffered text may reach the disk only then, so a
// full disk can show up there.
static int write_file(const char *path, void (*writer)(FILE *))
{
    FILE *out = fopen(path, "w");
    if (out == NULL) {
        perror(path);
        return 1;
    }
    writer(out);
    return fclose(out) == 0 ? 0 : 1;
}

int main(int argc, char **argv)
{
    if (argc != 3) {
        fputs("usage: mlt_editor_files KDENLIVE_XML SHOTCUT_FOLDER\n", stderr);
        return 2;
    }
    char meta[4096], ui[4096];
    // The folder must already exist, since fopen creates files but not folders.
    snprintf(meta, sizeof meta, "%s/meta.qml", argv[2]);
    snprintf(ui, sizeof ui, "%s/ui.qml", argv[2]);
    // The bitwise | runs all three calls even when one fails, where || would stop at the first
    // failure. One failure gives 0 | 1 | 0 = 1 as the exit status, distinct from 2 for wrong
    // usage.
    return write_file(argv[1], kdenlive) | write_file(meta, shotcut_meta) | write_file(ui, shotcut_ui);
}
