// Lists the given pictures in the camera emulator's settings when the user has
// listed none, so that a machine without cameras shows the samples that ship
// with the viewer. A list the user made is kept as it is.
//
//   VelkaroSamples <picture>...

#include "Optiren/DeviceSource/Emulator/VideoEmulatorSettings.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QString>

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <picture>...\n", argv[0]);
        return 2;
    }
    const auto listed = VideoEmulatorSettings::ReadImageList();
    if (listed && !listed->empty())
        return 0;
    std::vector<std::wstring> pictures;
    for (int i = 1; i < argc; ++i)
        pictures.push_back(QFileInfo(QString::fromLocal8Bit(argv[i])).absoluteFilePath().toStdWString());
    if (!VideoEmulatorSettings::WriteImageList(pictures)) {
        std::fprintf(stderr, "%s: cannot write the camera emulator's settings\n", argv[0]);
        return 1;
    }
    std::printf("Camera emulator: %d sample pictures listed\n", static_cast<int>(pictures.size()));
    return 0;
}
