#include "host/LoadLog.h"

namespace {

const char* const kReasonNames[] = {
    "DLL_PROCESS_DETACH", "DLL_PROCESS_ATTACH",   "DLL_THREAD_ATTACH",
    "DLL_THREAD_DETACH",  "DLL_PROCESS_VERIFIER",
};
const char* const kWeekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

template <std::size_t N>
const char* nameAt(const char* const (&names)[N], int index) {
    return index >= 0 && static_cast<std::size_t>(index) < N ? names[index] : "???";
}

// Appends to a bounded buffer as snprintf does: what does not fit is
// counted but not stored, and the text stays terminated.
class LineWriter {
  public:
    LineWriter(char* line, std::size_t size) : line_(line), size_(size) {
        if (size_ != 0) {
            line_[0] = '\0';
        }
    }

    void put(char c) {
        if (length_ + 1 < size_) {
            line_[length_] = c;
            line_[length_ + 1] = '\0';
        }
        ++length_;
    }

    void text(const char* s) {
        for (; *s != '\0'; ++s) {
            put(*s);
        }
    }

    // The decimal digits of `value`, at least `digits` of them.
    void number(int value, int digits) {
        unsigned long magnitude =
            value < 0 ? 0ul - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
        if (value < 0) {
            put('-');
        }
        char reversed[24];
        int count = 0;
        do {
            reversed[count++] = static_cast<char>('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude != 0);
        for (; count < digits; ++count) {
            reversed[count] = '0';
        }
        while (count > 0) {
            put(reversed[--count]);
        }
    }

    std::size_t length() const { return length_; }

  private:
    char* line_;
    std::size_t size_;
    std::size_t length_ = 0;
};

}  // namespace

const char* loadReasonName(unsigned long reason) {
    const std::size_t count = sizeof kReasonNames / sizeof kReasonNames[0];
    return reason < count ? kReasonNames[reason] : "UNKNOWN";
}

// Built by hand rather than with asctime or snprintf: C libraries differ in
// how they pad the day of the month, and this runs inside DllMain, where the
// C library's locale and stream machinery is better left alone.
std::size_t formatLoadLogLine(char* line, std::size_t size, unsigned long reason,
                              const LoadLogTime& time) {
    LineWriter out(line, size);
    out.text(loadReasonName(reason));
    out.text(" DllMain: ");
    out.text(nameAt(kWeekdays, time.weekday));
    out.put(' ');
    out.text(nameAt(kMonths, time.month - 1));
    out.put(' ');
    out.number(time.day, 2);
    out.put(' ');
    out.number(time.hour, 2);
    out.put(':');
    out.number(time.minute, 2);
    out.put(':');
    out.number(time.second, 2);
    out.put(' ');
    out.number(time.year, 1);
    out.text("\r\n");
    return out.length();
}
