// The lab variant of the library: its HID bus is the virtual one, filled
// from the scenario file that TRELLISK_LAB_SCENARIO names. Only this variant
// reads that variable; the production library and program never do.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "lab/lab_reports.h"
#include "testing/virtual/scenario.h"
#include "testing/virtual/virtual_bus.h"
#if defined(TRELLISK_LAB_FAMILY_TWINS)
#include "testing/virtual/family_twins.h"
#endif

namespace {

constexpr char kScenarioVariable[] = "TRELLISK_LAB_SCENARIO";

void Populate(vdev::VirtualBus& bus) {
#if defined(TRELLISK_LAB_FAMILY_TWINS)
    vdev::RegisterFamilyTwins();
#endif
    vdev::RegisterBuiltInTwins();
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
