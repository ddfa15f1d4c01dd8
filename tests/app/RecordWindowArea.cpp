// Keeps every new look of a part of an X window, for a test that must know when the window showed
// something and not when a slow reader got round to it (reading one picture can take seconds in
// the rig's emulated guest, and a screenshot tool's start-up a second).
//
//   record_window_area WINDOW-ID X Y WIDTH HEIGHT DIRECTORY
//
// Looks at the area every 20 ms. Each look that differs from the one before is written as
// DIRECTORY/TIME.ppm, TIME being the wall-clock milliseconds (as date +%s%3N prints them) at which
// the X server had answered with it: by then the window showed it. A file appears whole, by a
// rename. Runs until it is killed or the window goes.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
    bool windowGone = false;

    int noteError (Display*, XErrorEvent*)
    {
        windowGone = true;
        return 0;
    }

    long long wallClockMilliseconds()
    {
        return std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::system_clock::now().time_since_epoch()).count();
    }

    int shiftOf (unsigned long mask)
    {
        int shift = 0;

        while (mask != 0 && (mask & 1) == 0)
        {
            mask >>= 1;
            ++shift;
        }

        return shift;
    }

    unsigned char channelOf (unsigned long pixel, unsigned long mask)
    {
        const auto shift = shiftOf (mask);
        const auto maximum = mask >> shift;
        return maximum == 0 ? 0 : (unsigned char) (((pixel & mask) >> shift) * 255 / maximum);
    }

    // The area as 8-bit RGB, whatever the server's pixel layout.
    std::vector<unsigned char> rgbOf (XImage& image)
    {
        std::vector<unsigned char> rgb;
        rgb.reserve ((size_t) image.width * (size_t) image.height * 3);

        for (int y = 0; y < image.height; ++y)
        {
            for (int x = 0; x < image.width; ++x)
            {
                const auto pixel = XGetPixel (&image, x, y);
                rgb.push_back (channelOf (pixel, image.red_mask));
                rgb.push_back (channelOf (pixel, image.green_mask));
                rgb.push_back (channelOf (pixel, image.blue_mask));
            }
        }

        return rgb;
    }

    // XDestroyImage is a macro, so it cannot be handed over as a deleter itself.
    struct ImageDeleter
    {
        void operator() (XImage* image) const   { XDestroyImage (image); }
    };

    bool writePicture (const std::string& directory, long long time, int width, int height, const std::vector<unsigned char>& rgb)
    {
        const auto partial = directory + "/recording.part";
        auto* file = std::fopen (partial.c_str(), "wb");

        if (file == nullptr)
            return false;

        std::fprintf (file, "P6\n%d %d\n255\n", width, height);
        const auto written = std::fwrite (rgb.data(), 1, rgb.size(), file) == rgb.size();

        if (std::fclose (file) != 0 || ! written)
            return false;

        return std::rename (partial.c_str(), (directory + "/" + std::to_string (time) + ".ppm").c_str()) == 0;
    }
}

int main (int argc, char** argv)
{
    if (argc != 7)
    {
        std::fprintf (stderr, "usage: %s WINDOW-ID X Y WIDTH HEIGHT DIRECTORY\n", argv[0]);
        return 2;
    }

    const auto window = (Window) std::strtoul (argv[1], nullptr, 0);
    const auto x = std::atoi (argv[2]), y = std::atoi (argv[3]);
    const auto width = (unsigned int) std::atoi (argv[4]), height = (unsigned int) std::atoi (argv[5]);
    const std::string directory (argv[6]);

    std::unique_ptr<Display, decltype (&XCloseDisplay)> display (XOpenDisplay (nullptr), XCloseDisplay);

    if (display == nullptr)
    {
        std::fprintf (stderr, "cannot open the display\n");
        return 1;
    }

    XSetErrorHandler (noteError);
    std::vector<unsigned char> last;

    while (! windowGone)
    {
        const std::unique_ptr<XImage, ImageDeleter> image (XGetImage (display.get(), window, x, y, width, height, AllPlanes, ZPixmap));
        const auto time = wallClockMilliseconds();

        if (image != nullptr)
        {
            auto rgb = rgbOf (*image);

            if (rgb != last)
            {
                if (! writePicture (directory, time, image->width, image->height, rgb))
                {
                    std::fprintf (stderr, "cannot write a picture in %s\n", directory.c_str());
                    return 1;
                }

                last = std::move (rgb);
            }
        }

        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    }

    return 0;
}
