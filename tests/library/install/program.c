/* A program built against an installed libkelvorin: one light iteration on
 * a 5 x 5 black image with a red value of 10 in the middle. */
#include <kelvorin.h>
#include <stdio.h>
#include <string.h>

int main(void) {
    uint8_t rgb[5 * 5 * 3];
    memset(rgb, 0, sizeof rgb);
    rgb[(2 * 5 + 2) * 3] = 10;
    kelvorin_image image = {rgb, 5, 5, 5 * 3, KELVORIN_RGB};
    kelvorin_settings settings;
    kelvorin_settings_init(&settings);
    settings.light = 1;
    settings.dark = 0;
    kelvorin_status status = kelvorin_filter(&image, NULL, &settings);
    if (status != KELVORIN_OK) {
        fprintf(stderr, "kelvorin_filter: %s\n", kelvorin_status_message(status));
        return 1;
    }
    /* The eight neighbours of the middle rise by one step; the middle and
     * the border keep their values. */
    if (rgb[(1 * 5 + 1) * 3] != 1 || rgb[(3 * 5 + 3) * 3] != 1 || rgb[(2 * 5 + 2) * 3] != 10 ||
        rgb[0] != 0) {
        fprintf(stderr, "unexpected pixels\n");
        return 1;
    }
    printf("libkelvorin %s: ok\n", kelvorin_version());
    return 0;
}
