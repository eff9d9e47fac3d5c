// The lab variant of the library: its HID bus is the virtual one, filled
// from the scenario file that TRELLISK_LAB_SCENARIO names. Only this variant
// reads that variable; the production library and program never do. It also
// tells a client what the example scenario must show (lab/example_listing.h).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "lab/example_listing.h"
#include "lab/lab.h"
#include "lab/lab_reports.h"
#include "platform/guarded.h"
#include "testing/virtual/scenario.h"
#include "testing/virtual/twins.h"
#include "testing/virtual/virtual_bus.h"

namespace {

constexpr char kScenarioVariable[] = "TRELLISK_LAB_SCENARIO";

void Populate(vdev::VirtualBus& bus) {
    vdev::RegisterFamilyTwins();
    const char* path = std::getenv(kScenarioVariable);
    if (!path || !*path) return;  // an empty bus: a lab with no devices
    std::string error;
    std::vector<vdev::ScriptedReport> reports;
    if (!vdev::LoadScenarioFile(bus, path, &error, &reports))
        std::fprintf(stderr, "trellisk lab: scenario %s: %s\n", path, error.c_str());
    lab::StartReplay(std::move(reports));
}

// Runs when the DLL is loaded: the virtual bus takes the system's place
// before the client can call anything; the scenario is read on the first
// enumeration or open, when every family has registered its virtual device.
struct LabStart {
    LabStart() {
        vdev::Bus().SetPopulator(Populate);
        lab::InstallRawInputAnswers();
    }
} g_labStart;

}  // namespace

// The lab's exports contain their exceptions as the library's do: none
// crosses into the client.
extern "C" AMLIB_API int AMLIB_CALL AMLAB_GetExampleDevice(int index, unsigned int* type, am_wchar* name,
                                                           int chars) try {
    const std::vector<lab::ListedDevice> listing = lab::ExampleListing();
    if (index < 0 || static_cast<std::size_t>(index) >= listing.size() || !type || !name || chars < 1) return 0;
    const lab::ListedDevice& d = listing[static_cast<std::size_t>(index)];
    int n = 0;
    for (; d.name[n] && n + 1 < chars; ++n) name[n] = static_cast<am_wchar>(d.name[n]);
    name[n] = 0;
    *type = d.type;
    return 1;
} catch (...) {
    return plat::Contained(0);
}

extern "C" AMLIB_API int AMLIB_CALL AMLAB_GetExampleLogicCount(void) try {
    return lab::ExampleLogicCount();
} catch (...) {
    return plat::Contained(0);
}
