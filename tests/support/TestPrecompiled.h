// What nearly every test program includes, parsed once for all of them
// (tests/CMakeLists.txt).
#pragma once

#include "../../cmake/Precompiled.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
