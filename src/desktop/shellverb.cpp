#include "desktop/shellverb.h"

void TVerbRegistry::FailWrite(const std::string& name) { throw EVerbRegistry("Failed to set data for '" + name + "'"); }

void RegisterExplorerVerb(const std::string& program)
{
    TVerbRegistry registry;
    // A key that cannot be opened shows as the failing write below.
    registry.OpenKey("*\\Shell\\Crypt\\command", true);
    registry.WriteCommand("", program);
}
