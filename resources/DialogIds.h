// The parameters dialog's resource numbers, control ids and caption, named
// once for the resource script, the dialog code and the test host. Plain
// macros, so that the resource compiler reads them as well.
#pragma once

#define KELVORIN_PARAMETERS_DIALOG 102
#define KELVORIN_BANNER_BITMAP 112

// The caption's text without quotes, so the resource script can make a wide
// string of it; KELVORIN_DIALOG_CAPTION is the narrow string.
#define KELVORIN_DIALOG_CAPTION_TEXT Morvane - version alpha 0.12
#define KELVORIN_STRING_(text) #text
#define KELVORIN_STRING(text) KELVORIN_STRING_(text)
#define KELVORIN_WIDE_(string) L##string
#define KELVORIN_WIDE(string) KELVORIN_WIDE_(string)
#define KELVORIN_DIALOG_CAPTION KELVORIN_STRING(KELVORIN_DIALOG_CAPTION_TEXT)

// The banner's frame in the template, dialog units: the picture is scaled to
// fill it at the dialog's scale.
#define KELVORIN_BANNER_X 157
#define KELVORIN_BANNER_Y 118
#define KELVORIN_BANNER_WIDTH 173
#define KELVORIN_BANNER_HEIGHT 32

#define KELVORIN_ID_OK 1
#define KELVORIN_ID_CANCEL 2
#define KELVORIN_ID_PREVIEW 1000
#define KELVORIN_ID_LIGHT 1001
#define KELVORIN_ID_DARK 1002
#define KELVORIN_ID_METHOD 1003
#define KELVORIN_ID_LIGHT_TEXT 1005
#define KELVORIN_ID_DARK_TEXT 1006
#define KELVORIN_ID_NOTICE 1007
#define KELVORIN_ID_HORIZONTAL 1008
#define KELVORIN_ID_VERTICAL 1009
