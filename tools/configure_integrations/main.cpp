// Authoring tool for the configuration resource.
//
//   configure_integrations [--content DIR] [--name NAME] [EDIT.json ...]
//
// Loads content/ConfigureIntegrations/<NAME>.json (NAME defaults to
// ConfigureIntegrationsData), applies each edit file (a JSON object holding
// any keys of any section) in order, and writes the resource back in its
// canonical form: one flat object, every key, fixed key order, compact.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "config/ConfigAuthoring.h"
#include "engine/content/Content.h"
#include "config/ConfigureIntegration.h"
#include "config/LiveConfiguration.h"

int main(int argc, char** argv) {
    std::string content = "content";
    std::string name(tb::kConventionConfigFileName);
    std::vector<std::string> edits;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if ((arg == "--content" || arg == "--name") && i + 1 < argc) {
            (arg == "--content" ? content : name) = argv[++i];
        } else if (arg == "--help" || arg == "-h") {
            std::puts("usage: configure_integrations [--content DIR] [--name NAME] [EDIT.json ...]");
            return 0;
        } else {
            edits.push_back(arg);
        }
    }
    tb::SetContentRoot(content);
    tb::ConfigureIntegration config;
    config.loadConventionData(name);
    for (const auto& path : edits) {
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "cannot read %s\n", path.c_str());
            return 1;
        }
        std::ostringstream text;
        text << in.rdbuf();
        if (!config.updateConventionData(text.str())) {
            std::fprintf(stderr, "%s is not a JSON object\n", path.c_str());
            return 1;
        }
    }
    if (!tb::saveConventionData(config, name, content)) return 1;
    std::printf("wrote %s/ConfigureIntegrations/%s%s\n", content.c_str(), name.c_str(),
                std::string(tb::kConventionFileExtension).c_str());
    return 0;
}
