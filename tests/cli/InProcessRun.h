#pragma once

// Runs quenfold-dedup in the test's own process, on fixtures in a temporary folder that is
// the working folder for the test's duration.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "FixtureFolder.h"
#include "cli/DedupCommand.h"

namespace quenfold::testing_cli {

struct Outcome {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// A standard stream on an unlinked temporary file, or on a file of the fixture.
class Stream {
public:
    Stream() : file_(std::tmpfile()) {}
    Stream(const char* path, const char* mode) : file_(std::fopen(path, mode)) {}
    ~Stream() {
        if (file_ != nullptr) std::fclose(file_);
    }
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    std::FILE* get() const { return file_; }

    // Returns everything written to the stream.
    QByteArray Contents() const {
        std::fflush(file_);
        std::rewind(file_);
        QByteArray bytes;
        char buffer[4096];
        for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, file_)) > 0;) {
            bytes.append(buffer, static_cast<qsizetype>(got));
        }
        return bytes;
    }

private:
    std::FILE* file_;
};

class DedupRun : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(folder_.Root()));
    }
    void TearDown() override { QDir::setCurrent(previous_); }

    Outcome Run(const QStringList& args, const QByteArray& input = {}) {
        Stream in;
        std::fwrite(input.constData(), 1, static_cast<std::size_t>(input.size()), in.get());
        std::rewind(in.get());
        Stream out;
        return Run(args, in, out);
    }

    // Runs the tool with these streams as standard input and output.
    Outcome Run(const QStringList& args, const Stream& in, const Stream& out) {
        std::vector<std::string> arguments;
        for (const QString& arg : args) arguments.push_back(arg.toStdString());
        Stream err;
        const int code = cli::RunDedupTool(arguments, {in.get(), out.get(), err.get()});
        return {code, out.Contents(), err.Contents()};
    }

    QString Path(const QString& name) const { return folder_.Path(name); }
    void Write(const QString& name, const QByteArray& bytes) { folder_.Write(name, bytes); }
    QByteArray Read(const QString& name) const { return folder_.Read(name); }
    QStringList Entries() const { return folder_.Entries(); }

    FixtureFolder folder_;
    QString previous_;
};

}  // namespace quenfold::testing_cli
