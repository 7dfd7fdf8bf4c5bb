// A small registry accessor for Explorer's context-menu commands, and the
// program's own command "Crypt" for every file, written below
// HKEY_CURRENT_USER\Software\Classes (the user's part of HKEY_CLASSES_ROOT).
// The Linux file managers have their entries in desktop/fileentries.h.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>

class EVerbRegistry : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TVerbRegistry final {
public:
    TVerbRegistry();
    ~TVerbRegistry();
    TVerbRegistry(const TVerbRegistry&) = delete;
    TVerbRegistry& operator=(const TVerbRegistry&) = delete;

    // Opens a key of the form "*\Shell\<verb>\command", creating what is
    // missing; false when it cannot.
    bool OpenKey(const std::string& key, bool canCreate);
    // Stores, as the value `name` of the open key, a command that starts
    // `program` with the clicked file. Raises when it cannot.
    void WriteCommand(const std::string& name, const std::string& program);
    void CloseKey();

private:
    [[noreturn]] static void FailWrite(const std::string& name);

    struct TKey;
    std::unique_ptr<TKey> key_;
};

// Rewrites the "Crypt" command for every file so that it starts `program`.
void RegisterExplorerVerb(const std::string& program);
