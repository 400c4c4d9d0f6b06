// Times the show-result command: the real Button3Click of a real TForm1, on the "PostXML.xml"
// in the working directory. Usage: bench_show REPEATS. Prints the median seconds of one
// press until the lines stand in the result area, the median of the handler alone (load,
// walk, lines appended to the memo), the number of lines listed, and the median processor
// seconds of one press on the window's thread, which other processes on a busy machine do not
// stretch.
#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "app/Unit1.h"
#include "vcl/Application.h"

static double Median(std::vector<double> values)
{
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

// The processor time the calling thread has used.
static double ThreadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

int main(int argc, char** argv)
{
    const int repeats = argc == 2 ? std::atoi(argv[1]) : 0;
    if (repeats < 1) {
        std::fprintf(stderr, "usage: bench_show REPEATS\n");
        return 2;
    }
    TApplication application(argc, argv);
    Application->Initialize();
    Application->CreateForm(Form1);
    Form1->show();
    QApplication::processEvents();

    using Clock = std::chrono::steady_clock;
    std::vector<double> press;
    std::vector<double> handler;
    std::vector<double> processor;
    for (int i = 0; i < repeats; ++i) {
        const double startProcessor = ThreadSeconds();
        const auto start = Clock::now();
        Form1->Button3->click();
        const auto clicked = Clock::now();
        // The memo's view catches up with the appended lines when control is back in the event loop.
        QApplication::processEvents();
        press.push_back(std::chrono::duration<double>(Clock::now() - start).count());
        processor.push_back(ThreadSeconds() - startProcessor);
        handler.push_back(std::chrono::duration<double>(clicked - start).count());
    }
    std::printf("%.6f %.6f %d %.6f\n", Median(press), Median(handler), Form1->Memo1->Lines->Count(), Median(processor));
    return 0;
}
