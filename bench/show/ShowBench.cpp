// Times the show-result command: the real Button3Click of a real TForm1, on the "PostXML.xml"
// in the working directory. Usage: bench_show REPEATS. Prints the median seconds of one
// press, until the lines stand in the result area, and the number of lines listed.
#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "Application.h"
#include "Unit1.h"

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

    std::vector<double> seconds;
    for (int i = 0; i < repeats; ++i) {
        const auto start = std::chrono::steady_clock::now();
        Form1->Button3->click();
        // The memo takes the appended lines over when control is back in the event loop.
        QApplication::processEvents();
        seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::nth_element(seconds.begin(), seconds.begin() + repeats / 2, seconds.end());
    std::printf("%.6f %d\n", seconds[static_cast<std::size_t>(repeats / 2)], Form1->Memo1->Lines->Count());
    return 0;
}
