// Feeds every saved fuzz case (the folder given, one case a file) through the fuzz target's
// entry point; built with the undefined-behaviour checks that abort on the first finding.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <cases folder>\n", argv[0]);
        return 1;
    }
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator(argv[1])) {
        std::ifstream in(e.path(), std::ios::binary);
        std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(data.data()), data.size());
        ++n;
    }
    std::printf("%d cases\n", n);
    return n > 0 ? 0 : 1;
}
