#pragma once

#include <string>

// Root of the component classes; gives every object a class name for messages.
class TObject {
public:
    TObject() = default;
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;
    virtual ~TObject() = default;

    // The class name without namespaces, as messages show it ("TVaComm").
    std::string ClassName() const;
};
