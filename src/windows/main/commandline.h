#pragma once

#include <functional>
#include <optional>

#include <QByteArray>
#include <QByteArrayList>

// The text printed for a command line that asks about the program instead of naming a file:
// exactly "--help" (the usage) or exactly "--version" ("zelv 1.22"), as the only argument, and
// only while no file of that name exists. Every other command line is a file path, taken whole,
// and gives nothing. The arguments are the raw bytes after the program's name.
std::optional<QByteArray> informationRequest(
    const QByteArrayList& arguments, const std::function<bool(const QByteArray&)>& fileExists);
