#pragma once
// The start of both programs: the terminal as the place of message boxes, the program's own
// error manager and its copy of the data layer on the program's single thread.
#include <string>

#include "data/managers/managers.h"

namespace programs {

class DataLayer {
public:
    explicit DataLayer(const data::LayerOptions& options);
    ~DataLayer();
    DataLayer(const DataLayer&) = delete;
    DataLayer& operator=(const DataLayer&) = delete;
    abc::ErrorClass& errors() { return errors_; }

private:
    abc::ErrorClass errors_;
};

// The temporary stock file in the working folder goes, whatever the case of its name on disk.
// Returns false (with a message) when one is there and cannot be deleted.
bool remove_tempfile();

// The name of a data file as a person finds it on disk ("data/Customer.Tps").
std::string shown_name(const rt::file::File& f);

// Adds a record with the numbers it carries (the defaults have fixed record numbers); a failure
// is reported through the file's manager. Returns whether it was added.
bool add_record(abc::FileManager& manager);

}  // namespace programs
