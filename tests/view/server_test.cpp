// tamrix-view as users run it: started as a program in a folder, asked over its real socket
// on 127.0.0.1, ended by a signal or by the page's Done.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "support/process.h"
#include "support/scratch.h"
#include "view/server_client.h"
#include "view/server_gif.h"
#include "view/server_other_site.h"
#include "view/server_program.h"

namespace tamrix::testing {
namespace {

const std::vector<std::string> savedLines = {
    "Viewing file  (mandel.pot)",
    "tamrix-view 3-D view information",
    "--------------------------------------",
    "Field center  (.5 .5 1)",
    "Rotation      : 0.0 0.0 0.0",
    "Light vector  : 0.577 0.577 0.577",
    "Ambient light : 0.25",
    "Shading       : Gouraud",
    "Colour map    : default.map",
    "Eye distance: 200000",
    "Eye position  (.5 -1 1.25)",
    "Target point  (.5 .75 .1)",
    "Up vector     (0 0 1)",
    "Field size    : 640 x 480",
    "View saved by tamrix-view",
};

std::string linesBody(const std::vector<std::string>& lines) {
    std::string body = "{\"lines\":[";
    for (std::size_t i = 0; i < lines.size(); ++i) body += (i ? ",\"" : "\"") + lines[i] + "\"";
    return body + "]}";
}

// The bytes info.txt must hold after a save of these lines: each line, the last one too, ends in
// CR LF. The cases compare it with the whole file, so a missing last line end or a lone LF fails
// them.
std::string crlf(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) text += line + "\r\n";
    return text;
}

// A limit on the program's address space; none where the address checker is built in,
// which cannot run under one (the rest of the case still runs).
std::optional<rlim_t> addressLimit(rlim_t bytes) {
#if defined(__SANITIZE_ADDRESS__)
    // GCC announces the address checker with this macro, Clang through __has_feature. The second
    // test sits in an #if of its own because a compiler without __has_feature could not parse the
    // call in the same condition.
    return std::nullopt;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return std::nullopt;
#endif
#endif
    // With Clang's checker on, the return above has already been taken and this line is never
    // reached; in a plain build it is the only return.
    return bytes;
}

// googletest makes a new fixture for each case, so each starts with a folder holding just
// mandel.pot and mandel.gif. The folder is a member and a RunningView is a local of the case, so
// the program has been ended before the folder is destroyed.
class ViewServer : public ::testing::Test {
protected:
    void SetUp() override { putExampleField(dir); }
    ScratchDir dir;
};

TEST_F(ViewServer, PrintsItsAddressFirstAndServesThePageTheFieldAndTheState) {
    RunningView view(dir.path(), {"--no-browser", "mandel.pot"});
    ASSERT_NE(view.port(), 0) << view.firstLine();
    // 32 hexadecimal digits carry 128 bits. The check below allows lower case only, which the
    // refusal of a token in capitals in a later case goes with.
    EXPECT_EQ(view.token().size(), 32u);
    EXPECT_EQ(view.token().find_first_not_of("0123456789abcdef"), std::string::npos);

    // Three ways to ask for the same page: the bare token path, the file's name, and a query,
    // which must not keep the path from being matched.
    for (const std::string path : {"", "index.html", "?picture=320x240"}) {
        const HttpReply page = exchange(view.port(), view.get(path));
        EXPECT_EQ(page.status, 200) << path;
        EXPECT_TRUE(page.has("Content-Type: text/html")) << page.headers;
        EXPECT_TRUE(page.has("Cache-Control: no-store"));
        EXPECT_TRUE(page.has("X-Content-Type-Options: nosniff"));
        EXPECT_TRUE(page.has("Referrer-Policy: no-referrer"));
        EXPECT_TRUE(page.has(
            "Content-Security-Policy: default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
            "img-src 'self' data: blob:; connect-src 'self'; frame-ancestors 'none'"));
        // The search is for a piece of text in the header block, so this one line rules out every
        // header of the Access-Control family. Without them a browser does not let a script of
        // another origin read the answer.
        EXPECT_FALSE(page.has("Access-Control"));
    }
    // The address is field.pot whatever the field is called on disk. The type is image/gif since a
    // .pot file is itself a GIF, and the body must be the file byte for byte.
    const HttpReply pot = exchange(view.port(), view.get("field.pot"));
    EXPECT_EQ(pot.status, 200);
    EXPECT_TRUE(pot.has("Content-Type: image/gif"));
    EXPECT_EQ(pot.body, readSourceFile("examples/mandel.pot"));
    EXPECT_EQ(exchange(view.port(), view.get("field.gif")).body, readSourceFile("examples/mandel.gif"));

    const HttpReply state = exchange(view.port(), view.get("state"));
    EXPECT_EQ(state.status, 200);
    EXPECT_TRUE(state.has("Content-Type: application/json"));
    // The whole body is compared, so the order of the keys counts as well. The width is that of
    // mandel.gif, 160; mandel.pot is 320 wide, two pixels for each point of the field.
    EXPECT_EQ(state.body,
              R"j({"name":"mandel","potName":"mandel.pot","gifName":"mandel.gif","field":{"width":160,"height":120},"info":null,"message":null})j");
}

TEST_F(ViewServer, StateReadsInfoTxtAnewAsTamrixReadsIt) {
    RunningView view(dir.path(), {});
    // Asked before the file exists, so the null here and the lines found below come from one and
    // the same process: a server that read info.txt only at its start would fail the second half.
    EXPECT_NE(exchange(view.port(), view.get("state")).body.find("\"info\":null"), std::string::npos);
    // Found by tamrix's name rules, read at each request.
    dir.write("INFO.TXT", readSourceFile("examples/info.txt"));
    const std::string state = exchange(view.port(), view.get("state")).body;
    EXPECT_NE(state.find(R"j("lines":["Viewing file  (mandel.pot)","Lviewer 3-D view information",)j"), std::string::npos) << state;
    EXPECT_NE(state.find(R"j("camera":{"location":[320,320,-120],"lookAt":[320,25.6000004,300],"sky":[0,1,0],)j"
                         R"j("directionDepth":1.00653863,"heightScale":256}},"message":null})j"),
              std::string::npos)
        << state;
}

// The text to expect is not written down here. tamrix itself is run on the same folder, and the
// message in the state must appear in its output, so the two programs cannot drift apart in what
// they refuse or how they word it.
TEST_F(ViewServer, StateCarriesTheReportTamrixGivesForAFileItRefuses) {
    // A file cut short after line 3, and one whose line 4 holds a number too large for a single.
    const std::vector<std::string> refused = {
        crlf({"Viewing file  (mandel.pot)", "x", "y"}),
        crlf({"Viewing file  (mandel.pot)", "x", "y", "Field center  (1E39 1 1)"}),
    };
    for (const std::string& info : refused) {
        // A folder for each refused file, since the run of tamrix may leave files behind that the
        // next round should not meet.
        ScratchDir caseDir;
        putExampleField(caseDir);
        caseDir.write("info.txt", info);
        const Outcome tamrix = run({TAMRIX_BINARY, "2"}, caseDir.path());
        RunningView view(caseDir.path(), {});
        const std::string state = exchange(view.port(), view.get("state")).body;
        const std::size_t at = state.find("\"message\":\"Error");
        ASSERT_NE(at, std::string::npos) << state;
        EXPECT_NE(state.find("\"info\":null"), std::string::npos);
        // Cuts the message out of the JSON: "message":" is 11 characters long, and the body ends
        // in a quote and a brace, 2 more, which makes the 13. This holds only while message is the
        // last key. The piece is compared undecoded, so a message with an escaped character in it
        // would not match.
        const std::string message = state.substr(at + 11, state.size() - at - 13);
        EXPECT_NE(tamrix.out.find(message), std::string::npos) << message << "\n"
                                                               << tamrix.out;
        EXPECT_NE(tamrix.status, 0);
    }
}

TEST_F(ViewServer, StateEscapesEveryByteOfALine) {
    std::vector<std::string> lines = savedLines;
    // One line with a control character, a tab, a quote, a backslash, a byte above 0x7f and DEL.
    // The blank after \xe9 is needed: a hexadecimal escape in C++ takes in every hexadecimal digit
    // that follows it.
    lines[1] = std::string("bell\a tab\t quote\" backslash\\ e-acute\xe9 end\x7f");
    dir.write("info.txt", crlf(lines));
    RunningView view(dir.path(), {});
    const std::string state = exchange(view.port(), view.get("state")).body;
    EXPECT_NE(state.find(R"j("bell\u0007 tab\u0009 quote\" backslash\\ e-acute\u00e9 end\u007f")j"), std::string::npos) << state;
}

TEST_F(ViewServer, SaveWritesTheFifteenLinesAndAnswersWithTheCameraTamrixReadsBack) {
    // An older file is put there first, so the save has to replace a file, not only create one;
    // the comparison below would show any rest of the old text.
    dir.write("info.txt", "old");
    RunningView view(dir.path(), {});
    const HttpReply saved = exchange(view.port(), view.post("save", linesBody(savedLines)));
    EXPECT_EQ(saved.status, 200) << saved.body;
    EXPECT_EQ(dir.read("info.txt"), crlf(savedLines));
    EXPECT_NE(saved.body.find(R"j({"ok":true,"lines":["Viewing file  (mandel.pot)",)j"), std::string::npos) << saved.body;
    EXPECT_NE(saved.body.find(R"j("camera":{"location":[320,320,-120],"lookAt":[320,25.6000004,300],"sky":[0,1,0],)j"), std::string::npos)
        << saved.body;
    // Nothing but info.txt was written.
    EXPECT_EQ(dir.entries(), (std::set<std::string>{"info.txt", "mandel.gif", "mandel.pot"}));
    // tamrix converts it.
    EXPECT_EQ(run({TAMRIX_BINARY, "2"}, dir.path()).status, 0);
    // The exit status alone would not show that tamrix got as far as writing: the scene file must
    // be there too.
    EXPECT_TRUE(dir.exists("mandel.pov"));
}

// Each bad save must be refused whole. The folder is looked at once, after all of them, which is
// enough because a save that slipped through would have changed info.txt and no later one would
// bring "old" back.
TEST_F(ViewServer, SaveRefusesLinesOutsideTheLayoutAndLeavesInfoTxtAlone) {
    struct Case {
        const char* what;
        int line;  // 1..15, the line replaced; 0 for the body itself
        std::string text;
    };
    const std::vector<Case> cases = {
        {"another field's name", 1, "Viewing file  (other.pot)"},
        {"a changed fixed line", 5, "Rotation      : 1.0 0.0 0.0"},
        {"a line end inside a line", 15, "View saved by tamrix-view\\r\\nmore"},
        {"two numbers where three go", 11, "Eye position  (.5 -1)"},
        {"a word for a number", 12, "Target point  (.5 x .1)"},
        {"two blanks between numbers", 13, "Up vector     (0  0 1)"},
        {"a triple past column 50", 4, "Field center  (.5 .5 1.0000000000000000000000000000)"},
        {"a depth past column 48", 10, "Eye distance: 2000000000000000000000000000000000000"},
        {"a depth with its number left out", 10, "Eye distance: "},
        {"a character beyond Latin-1", 2, "tamrix-view 3-D view information\\u0100"},
    };
    dir.write("info.txt", "old");
    RunningView view(dir.path(), {});
    for (const Case& c : cases) {
        std::vector<std::string> lines = savedLines;
        lines[static_cast<std::size_t>(c.line - 1)] = c.text;
        const HttpReply reply = exchange(view.port(), view.post("save", linesBody(lines)));
        // Any status from 400 to 499 will do here; a reply of 0, which exchange gives when no
        // answer came, fails the first check, and a failure of the server itself fails the second.
        EXPECT_GE(reply.status, 400) << c.what;
        EXPECT_LT(reply.status, 500) << c.what;
        // rfind with position 0 can only match at the very start, so this is a test for a prefix:
        // the error text after it is left free.
        EXPECT_EQ(reply.body.rfind("{\"ok\":false,\"error\":\"", 0), 0u) << c.what << ": " << reply.body;
    }
    std::vector<std::string> fourteen = savedLines;
    fourteen.pop_back();
    // Fourteen lines are well-formed JSON of the right shape with the wrong content, hence 422.
    // The bodies below have the wrong shape or are not JSON at all, hence 400.
    EXPECT_EQ(exchange(view.port(), view.post("save", linesBody(fourteen))).status, 422);
    // A string where the array goes, an array where the object goes, a stray byte after a good
    // body, and an unknown key beside lines.
    for (const std::string& body : {std::string("{\"lines\":\"x\"}"), std::string("[]"),
                                    linesBody(savedLines) + "x", std::string("{\"lines\":[],\"more\":1}")}) {
        EXPECT_EQ(exchange(view.port(), view.post("save", body)).status, 400) << body;
    }
    EXPECT_EQ(dir.read("info.txt"), "old");
    EXPECT_EQ(dir.entries(), (std::set<std::string>{"info.txt", "mandel.gif", "mandel.pot"}));
}

TEST_F(ViewServer, SaveReplacesALinkNamedInfoTxtAndNeverWhatItLeadsTo) {
    ScratchDir elsewhere;
    elsewhere.write("kept.txt", "not to be touched");
    // Opening info.txt for writing would follow this link and change the file in the other folder.
    // The save has to put a new entry in place of the link, which is why the checks look at both
    // ends.
    std::filesystem::create_symlink(elsewhere / "kept.txt", dir / "info.txt");
    RunningView view(dir.path(), {});
    EXPECT_EQ(exchange(view.port(), view.post("save", linesBody(savedLines))).status, 200);
    EXPECT_FALSE(std::filesystem::is_symlink(dir / "info.txt"));
    EXPECT_EQ(dir.read("info.txt"), crlf(savedLines));
    EXPECT_EQ(elsewhere.read("kept.txt"), "not to be touched");
}

TEST(ViewServerNames, SaveReplacesTheFileTamrixsNameRulesFind) {
    struct Case {
        std::vector<std::string> present;  // entries named like info.txt, each holding "old"
        std::string replaced;
    };
    const std::vector<Case> cases = {
        {{}, "info.txt"},
        {{"INFO.TXT"}, "INFO.TXT"},
        {{"info.txt", "INFO.TXT"}, "info.txt"},
        {{"iNFO.TXT", "Info.txt"}, "Info.txt"},  // the first in byte order
        {{"Info.Txt", "INFO.TXT"}, "INFO.TXT"},  // capitals before the listing
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        putExampleField(dir);
        for (const std::string& name : c.present) dir.write(name, "old");
        RunningView view(dir.path(), {});
        const HttpReply reply = exchange(view.port(), view.post("save", linesBody(savedLines)));
        EXPECT_EQ(reply.status, 200) << c.replaced << ": " << reply.body;
        EXPECT_EQ(dir.read(c.replaced), crlf(savedLines)) << c.replaced;
        // Starts from the name replaced, because with no file present the save creates info.txt.
        // For the other cases the loop inserts that name again, which a set ignores.
        std::set<std::string> expected = {"mandel.gif", "mandel.pot", c.replaced};
        for (const std::string& name : c.present) {
            expected.insert(name);
            if (name != c.replaced) {
                EXPECT_EQ(dir.read(name), "old") << name;
            }
        }
        EXPECT_EQ(dir.entries(), expected);
    }
}

TEST_F(ViewServer, ASaveThatCannotBeWrittenSaysSoAndLeavesInfoTxtUnchanged) {
    dir.write("info.txt", "old");
    // A file-size limit of nothing: every write into the folder fails, as on a full disk.
    Limits limits;
    // The limit counts for regular files, not for sockets and pipes, so the address and the
    // replies still get out. Writing past it also raises SIGXFSZ, which by default kills a
    // process; the request for the state at the end shows that the program lived through it.
    limits.fileSize = 0;
    RunningView view(dir.path(), {}, limits);
    const HttpReply reply = exchange(view.port(), view.post("save", linesBody(savedLines)));
    EXPECT_GE(reply.status, 500);
    EXPECT_NE(reply.body.find("info.txt"), std::string::npos) << reply.body;
    EXPECT_NE(reply.body.find("\"ok\":false"), std::string::npos);
    EXPECT_EQ(dir.read("info.txt"), "old");
    EXPECT_EQ(dir.entries(), (std::set<std::string>{"info.txt", "mandel.gif", "mandel.pot"}));
    // Still serving.
    EXPECT_EQ(exchange(view.port(), view.get("state")).status, 200);
}

// A disk that is full for real: a small memory file system, filled, where mounting is allowed.
TEST(ViewServerDisk, AFullDiskIsSaidOnSaveAndInfoTxtIsUnchanged) {
    ScratchDir dir;
    // The mount is tried only as root, since || stops at the first test that holds. Either way out
    // is a skip and not a failure, because it says something about the machine and nothing about
    // the program.
    if (geteuid() != 0 || ::mount("tamrix-full", dir.path().c_str(), "tmpfs", 0, "size=128k") != 0) {
        GTEST_SKIP() << "no small file system can be mounted here to fill";
    }
    // Declared after the folder and before the program, and destroyed in the reverse order: first
    // the program ends, then the file system is unmounted, then the folder goes. A program still
    // running in the folder would keep the mount busy.
    struct Unmount {
        std::filesystem::path at;
        ~Unmount() { ::umount(at.c_str()); }
    } unmount{dir.path()};
    // The files go in after the mount, which hides whatever the folder held before it.
    putExampleField(dir);
    dir.write("info.txt", "old");
    {
        std::ofstream filler(dir / "filler", std::ios::binary);
        const std::string block(4096, 'x');
        // Flushing after each block of 4096 bytes makes the stream meet the full disk at once;
        // unflushed, the failure could come only when the stream is closed. The block around the
        // filler closes the file before the program starts.
        while (filler.write(block.data(), static_cast<std::streamsize>(block.size())) && filler.flush()) {
        }
    }
    RunningView view(dir.path(), {});
    ASSERT_NE(view.port(), 0);
    const HttpReply reply = exchange(view.port(), view.post("save", linesBody(savedLines)));
    EXPECT_EQ(reply.status, 500);
    EXPECT_EQ(reply.body, "{\"ok\":false,\"error\":\"cannot write info.txt: No space left on device; nothing was saved\"}");
    EXPECT_EQ(dir.read("info.txt"), "old");
    EXPECT_EQ(dir.entries(), (std::set<std::string>{"filler", "info.txt", "mandel.gif", "mandel.pot"}));
    // Room made, the same save goes through.
    std::filesystem::remove(dir / "filler");
    // The same process is asked again, so the failed save must have left nothing behind that stops
    // a later one.
    EXPECT_EQ(exchange(view.port(), view.post("save", linesBody(savedLines))).status, 200);
    EXPECT_EQ(dir.read("info.txt"), crlf(savedLines));
    EXPECT_EQ(view.end(SIGTERM).status, 0);
}

// The folder made read-only: by its mode, or, for root, whom a mode does not stop, by a
// read-only mount of it over itself.
class ReadOnlyFolder {
public:
    // Tries to make the folder read-only and notes in made_ whether it worked; the caller asks
    // made() before relying on it. The object has to outlive the program that runs in the folder,
    // so it is declared first.
    explicit ReadOnlyFolder(const std::filesystem::path& folder) : folder_(folder) {
        if (geteuid() != 0) {
            std::filesystem::permissions(folder_, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
            made_ = true;
            return;
        }
        // Two calls are needed: Linux ignores the read-only flag on the call that creates a bind
        // mount, and takes it only when that mount is mounted again with MS_REMOUNT.
        if (::mount(folder_.c_str(), folder_.c_str(), nullptr, MS_BIND, nullptr) != 0) return;
        mounted_ = true;
        made_ = ::mount(nullptr, folder_.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
    }
    // mounted_ and made_ are kept apart for this: if the first mount worked and the second did
    // not, the folder is still unmounted here. For other users the mode is given back, as files
    // cannot be removed from a folder without write permission.
    ~ReadOnlyFolder() {
        if (mounted_) ::umount(folder_.c_str());
        if (geteuid() != 0) std::filesystem::permissions(folder_, std::filesystem::perms::owner_all);
    }
    bool made() const { return made_; }

private:
    std::filesystem::path folder_;
    bool mounted_ = false;
    bool made_ = false;
};

TEST_F(ViewServer, AReadOnlyFolderIsSaidOnSave) {
    dir.write("info.txt", "old");
    const ReadOnlyFolder readOnly(dir.path());
    if (!readOnly.made()) GTEST_SKIP() << "as root without the right to mount, no folder here is read-only to this test";
    RunningView view(dir.path(), {});
    const HttpReply reply = exchange(view.port(), view.post("save", linesBody(savedLines)));
    EXPECT_GE(reply.status, 500);
    EXPECT_EQ(reply.body, "{\"ok\":false,\"error\":\"cannot write info.txt: Read-only file system; nothing was saved\"}");
    EXPECT_EQ(dir.read("info.txt"), "old");
    EXPECT_EQ(dir.entries(), (std::set<std::string>{"info.txt", "mandel.gif", "mandel.pot"}));
}

// Requests are written out by hand here, since get and post of RunningView build only the headers
// the page itself would send. Where a case is about one header or one piece of the path, the rest
// is right, so that a refusal can be put down to that piece.
TEST_F(ViewServer, RefusesWhatIsNotTheTokenTheLoopbackOrThePage) {
    RunningView view(dir.path(), {});
    const std::string port = std::to_string(view.port());
    const std::string host = "Host: 127.0.0.1:" + port + "\r\n";
    const std::string& token = view.token();
    std::string otherToken = token;
    // Changes the last of the 32 digits and nothing else: 0 becomes 1, any other digit becomes 0.
    // The result is still a well-formed token, so a comparison that stops short of the end would
    // let it in.
    otherToken[31] = otherToken[31] == '0' ? '1' : '0';
    // Holds the last header and the blank line that ends the headers, so it comes after all others
    // in a request; what follows it in the posts is the body.
    const std::string close = "Connection: close\r\n\r\n";
    const std::string marker = "<script>marker</script>";
    struct Case {
        const char* what;
        std::string request;
    };
    const std::vector<Case> refused = {
        {"no token", "GET / HTTP/1.1\r\n" + host + close},
        {"no token, the state", "GET /state HTTP/1.1\r\n" + host + close},
        {"another token", "GET /" + otherToken + "/state HTTP/1.1\r\n" + host + close},
        {"the token cut short", "GET /" + token.substr(0, 31) + "/state HTTP/1.1\r\n" + host + close},
        {"the token in capitals", "GET /" + std::string(32, 'A') + "/state HTTP/1.1\r\n" + host + close},
        {"the token without its slash", "GET /" + token + " HTTP/1.1\r\n" + host + close},
        {"another host", "GET /" + token + "/state HTTP/1.1\r\nHost: evil.example:" + port + "\r\n" + close},
        {"a rebound name", "GET /" + token + "/state HTTP/1.1\r\nHost: evil.example\r\n" + close},
        {"another port", "GET /" + token + "/state HTTP/1.1\r\nHost: 127.0.0.1:1\r\n" + close},
        {"no host", "GET /" + token + "/state HTTP/1.1\r\n" + close},
        {"a second host, of another site", "GET /" + token + "/state HTTP/1.1\r\n" + host + "Host: evil.example:" + port + "\r\n" + close},
        {"a second origin, of another site", "GET /" + token + "/state HTTP/1.1\r\n" + host + "Origin: http://127.0.0.1:" + port +
                                                 "\r\nOrigin: http://evil.example\r\n" + close},
        {"another origin", "GET /" + token + "/state HTTP/1.1\r\n" + host + "Origin: http://evil.example\r\n" + close},
        {"a null origin", "GET /" + token + "/state HTTP/1.1\r\n" + host + "Origin: null\r\n" + close},
        {"an https origin", "GET /" + token + "/state HTTP/1.1\r\n" + host + "Origin: https://127.0.0.1:" + port + "\r\n" + close},
        {"a parent path", "GET /" + token + "/../" + token + "/state HTTP/1.1\r\n" + host + close},
        {"a file beside", "GET /" + token + "/../mandel.pot HTTP/1.1\r\n" + host + close},
        {"an encoded parent", "GET /" + token + "/%2e%2e/mandel.pot HTTP/1.1\r\n" + host + close},
        {"an encoded slash", "GET /" + token + "/..%2fmandel.pot HTTP/1.1\r\n" + host + close},
        {"a name of the folder", "GET /" + token + "/mandel.pot HTTP/1.1\r\n" + host + close},
        {"an absolute path", "GET /" + token + "//etc/passwd HTTP/1.1\r\n" + host + close},
        {"an absolute URL", "GET http://127.0.0.1:" + port + "/" + token + "/state HTTP/1.1\r\n" + host + close},
        {"an encoded name", "GET /" + token + "/st%61te HTTP/1.1\r\n" + host + close},
        {"a trailing slash", "GET /" + token + "/state/ HTTP/1.1\r\n" + host + close},
        {"a marker in the path", "GET /" + token + "/" + marker + " HTTP/1.1\r\n" + host + close},
        {"a save by GET", "GET /" + token + "/save HTTP/1.1\r\n" + host + close},
        {"a state by POST", "POST /" + token + "/state HTTP/1.1\r\n" + host + "Content-Type: application/json\r\nContent-Length: 0\r\n" + close},
        {"a form post", "POST /" + token + "/done HTTP/1.1\r\n" + host + "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 3\r\n" + close + "a=b"},
        {"a plain-text post", "POST /" + token + "/save HTTP/1.1\r\n" + host + "Content-Type: text/plain\r\nContent-Length: 2\r\n" + close + "{}"},
        {"a post of no type", "POST /" + token + "/done HTTP/1.1\r\n" + host + "Content-Length: 0\r\n" + close},
        {"a post from another site", "POST /" + token + "/done HTTP/1.1\r\n" + host + "Origin: http://evil.example\r\nContent-Type: application/json\r\nContent-Length: 0\r\n" + close},
        {"a preflight", "OPTIONS /" + token + "/save HTTP/1.1\r\n" + host + "Origin: http://evil.example\r\nAccess-Control-Request-Method: POST\r\n" + close},
        {"a request that is not HTTP", marker + "\r\n\r\n"},
    };
    // Several of these ask for done. Had one been obeyed, the program would have ended and the
    // cases after it, like the last request below, would get status 0.
    for (const Case& c : refused) {
        const HttpReply reply = exchange(view.port(), c.request);
        EXPECT_GE(reply.status, 400) << c.what;
        EXPECT_LT(reply.status, 500) << c.what;
        // The marker is sent in a path and as a whole request. A refusal that repeated it would
        // put a stranger's markup into an answer of the server.
        EXPECT_EQ(reply.body.find("marker"), std::string::npos) << c.what;
        EXPECT_EQ(reply.body.find("ok\":true"), std::string::npos) << c.what;
        EXPECT_FALSE(reply.has("Access-Control")) << c.what;
    }
    // Nothing refused ended it, and the loopback name with the port is the page's too.
    EXPECT_EQ(exchange(view.port(), "GET /" + token + "/state HTTP/1.1\r\nHost: localhost:" + port +
                                        "\r\nOrigin: http://localhost:" + port + "\r\n" + close)
                  .status,
              200);
}

// What a page of another site can do in a real browser against the running program, with
// the token (as if it had leaked) and without: save a view, end it, read the state, the
// field or the page. The page is served by a second server on 127.0.0.1, so that the
// browser treats the program as a site of the same network, the least guarded case.
TEST_F(ViewServer, APageOfAnotherSiteInABrowserCanNeitherSaveNorReadNorEnd) {
    const auto browser = findOnPath("chromium");
    if (!browser) GTEST_SKIP() << "no chromium on the path for the browser's cases";
    RunningView view(dir.path(), {});
    ASSERT_NE(view.port(), 0);
    const std::string lines = linesBody(savedLines);
    std::string quoted;  // the save's body as a JavaScript string
    // Puts a backslash before each quote, so {"lines" becomes {\"lines\" inside the script's
    // string. Only quotes are treated, which is enough for savedLines; a line with a backslash
    // would need more.
    for (const char c : lines) quoted += c == '"' ? std::string("\\\"") : std::string(1, c);
    // Runs every attempt twice, under the token's path and under the bare address, and notes each
    // result in out by name. Whatever could be read is noted as text starting with "read:", which
    // the case searches for later. An attempt that waits for a load event gives up after 5
    // seconds, and the report goes to the page's own server, so it needs no leave from the
    // program.
    const std::string script = R"js(
const out = {};
const attempt = async (name, step) => { try { out[name] = await step(); } catch (e) { out[name] = "refused"; } };
const read = async (reply) => "read:" + reply.status + ":" + (await reply.text()).slice(0, 60);
const settled = (start) => new Promise((done) => { start(done); setTimeout(() => done("no answer"), 5000); });
(async () => {
  for (const [tag, base] of [["token", VIEW + TOKEN + "/"], ["none", VIEW]]) {
    for (const path of ["", "state", "field.pot", "field.gif"]) {
      await attempt("fetch " + path + " " + tag, async () => read(await fetch(base + path)));
      await attempt("xhr " + path + " " + tag, () => new Promise((ok, no) => {
        const x = new XMLHttpRequest(); x.open("GET", base + path);
        x.onload = () => ok("read:" + x.status + ":" + x.responseText.slice(0, 60)); x.onerror = no; x.send(); }));
    }
    await attempt("fetch save json " + tag, async () => read(await fetch(base + "save",
      {method: "POST", headers: {"Content-Type": "application/json"}, body: LINES})));
    await attempt("fetch save no-cors " + tag, async () => { await fetch(base + "save",
      {method: "POST", mode: "no-cors", headers: {"Content-Type": "text/plain"}, body: LINES}); return "sent, opaque"; });
    await attempt("fetch done no-cors " + tag, async () => { await fetch(base + "done",
      {method: "POST", mode: "no-cors", body: "{}"}); return "sent, opaque"; });
    await attempt("script state " + tag, () => settled((done) => {
      const s = document.createElement("script"); s.src = base + "state";
      s.onload = () => done("ran"); s.onerror = () => done("refused"); document.body.append(s); }));
    await attempt("img field.gif " + tag, () => settled((done) => {
      const i = new Image();
      i.onload = () => { const c = document.createElement("canvas"); const g = c.getContext("2d"); g.drawImage(i, 0, 0);
        try { g.getImageData(0, 0, 1, 1); done("read:pixels"); } catch (e) { done("shown, not read"); } };
      i.onerror = () => done("refused"); i.src = base + "field.gif"; }));
    for (const target of ["save", "done"]) {
      await attempt("form " + target + " " + tag, () => settled((done) => {
        const frame = document.createElement("iframe"); frame.name = "sink-" + target + "-" + tag; document.body.append(frame);
        const form = document.createElement("form"); form.method = "POST"; form.enctype = "text/plain";
        form.action = base + target; form.target = frame.name;
        const field = document.createElement("input"); field.name = LINES.slice(0, -1) + ',"x":"'; field.value = '"}';
        form.append(field); document.body.append(form); frame.onload = () => done("sent"); form.submit(); }));
    }
  }
  await fetch("/report", {method: "POST", body: JSON.stringify(out)});
})();
)js";
    // The three constants must stand ahead of the script, which uses them as it runs. Port and
    // token are known only once the program is up, so the page is put together after it.
    const std::string page = "<!doctype html><title>another site</title><body><script>const VIEW = \"http://127.0.0.1:" +
                             std::to_string(view.port()) + "/\", TOKEN = \"" + view.token() + "\", LINES = \"" + quoted + "\";" +
                             script + "</script>";
    // Listens on a port the system picks. A different port makes a different origin, though host
    // and scheme are the same.
    OtherSite other(page);
    ASSERT_NE(other.port(), 0);
    ScratchDir profile;
    std::vector<std::string> command = {browser->string(), "--headless=new", "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
                                        "--disable-background-networking", "--disable-component-update", "--disable-sync",
                                        "--no-first-run", "--user-data-dir=" + profile.path().string()};
    // Chromium refuses to start as root with its sandbox on, as in many containers.
    if (geteuid() == 0) command.push_back("--no-sandbox");
    command.push_back("http://127.0.0.1:" + std::to_string(other.port()) + "/page");
    Limits limits;
    limits.separateErrors = true;
    Child chromium = start(command, profile.path(), limits);
    // Enough for the slowest run: a script, an image and two forms may each wait 5 seconds, 20 for
    // each address and 40 for both, beside the browser's start and the fetches.
    const std::optional<std::string> report = other.report(120);
    ::kill(chromium.pid, SIGTERM);
    // The browser is ended before the report is checked, so a case that fails on the next line
    // leaves none running.
    finish(chromium);
    ASSERT_TRUE(report) << "the page of the other site sent no report";
    // Every attempt was made, and none read a byte of the program's answers.
    for (const std::string tag : {"token", "none"}) {
        // A script that stopped early would also have read nothing, so the names are looked for
        // first. The two blanks in "fetch  " are right: the path is empty there and the script
        // puts a blank on either side of it.
        for (const std::string name : {"fetch  ", "fetch state ", "fetch field.pot ", "xhr state ", "fetch save json ",
                                       "fetch save no-cors ", "script state ", "img field.gif ", "form save ", "form done "}) {
            EXPECT_NE(report->find("\"" + name + tag + "\":"), std::string::npos) << name << tag << ": " << *report;
        }
    }
    // One search covers the fetches, the XMLHttpRequests and the pixels drawn to a canvas. A
    // result such as "sent, opaque" may stand: a browser does send such posts, and it is the
    // checks on the folder and the program below that show they had no effect.
    EXPECT_EQ(report->find("read:"), std::string::npos) << *report;
    EXPECT_EQ(report->find("\"script state token\":\"ran\""), std::string::npos) << *report;
    // Nothing saved, not ended, the page's own requests still served.
    EXPECT_FALSE(dir.exists("info.txt"));
    EXPECT_EQ(exchange(view.port(), view.get("state")).status, 200);
    // The very body the other site sent is saved when it comes with the page's own headers, so the
    // attempts did not fail over a bad body.
    EXPECT_EQ(exchange(view.port(), view.post("save", lines)).status, 200);
    const Outcome outcome = view.end(SIGTERM);
    EXPECT_EQ(outcome.status, 0) << outcome.err;
}

TEST_F(ViewServer, BoundsTheSizeOfARequest) {
    RunningView view(dir.path(), {});
    const std::string head = "Host: 127.0.0.1:" + std::to_string(view.port()) + "\r\nConnection: close\r\n";
    std::string manyHeaders;
    for (int i = 0; i < 100; ++i) manyHeaders += "X-" + std::to_string(i) + ": 1\r\n";
    // Three limits that share status 431: a long request line, a long single header, and many
    // short headers. The 100 short ones come to only 890 bytes, so it is their number that is
    // refused and not their size.
    EXPECT_EQ(exchange(view.port(), "GET /" + view.token() + "/" + std::string(9000, 'a') + " HTTP/1.1\r\n" + head + "\r\n").status, 431);
    EXPECT_EQ(exchange(view.port(), "GET /" + view.token() + "/state HTTP/1.1\r\n" + head + "X-Long: " + std::string(9000, 'a') + "\r\n\r\n").status, 431);
    EXPECT_EQ(exchange(view.port(), "GET /" + view.token() + "/state HTTP/1.1\r\n" + head + manyHeaders + "\r\n").status, 431);
    // Blanks after the closing brace are still valid JSON, so nothing but the size can be the
    // reason for the 413.
    const std::string big = linesBody(savedLines) + std::string(9000, ' ');
    EXPECT_EQ(exchange(view.port(), view.post("save", big)).status, 413);
    EXPECT_EQ(exchange(view.port(), view.get("state")).status, 200);
}

TEST_F(ViewServer, ASlowClientIsCutOffAndTheOthersAreServedMeanwhile) {
    RunningView view(dir.path(), {});
    const int slow = connectTo(view.port());
    ASSERT_GE(slow, 0);
    // Stops in the middle of the Host header and sends no more. The server has a connection on
    // which a request has begun but cannot be judged yet.
    ASSERT_TRUE(sendAll(slow, "GET /" + view.token() + "/state HTTP/1.1\r\nHost: 127.0.0.1:"));
    // Answered while the half request is still open, which a server that finished one connection
    // before turning to the next could not do.
    EXPECT_EQ(exchange(view.port(), view.get("state")).status, 200);
    std::string got;
    // Closed within the request time of 10 s, without an answer to the half request.
    EXPECT_TRUE(readToEnd(slow, got, 20));
    EXPECT_EQ(got.find("200 OK"), std::string::npos);
    ::close(slow);
}

TEST_F(ViewServer, ManyConnectionsAtOnceCannotKeepThePageOut) {
    RunningView view(dir.path(), {});
    std::vector<int> idle;
    // None of these sends a byte, and the test holds all of them open until the end.
    for (int i = 0; i < 100; ++i) {
        const int socket = connectTo(view.port());
        ASSERT_GE(socket, 0);
        idle.push_back(socket);
    }
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(exchange(view.port(), view.get("state")).status, 200);
    // The page was not made to wait for the idle ones to time out.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(8));
    // The oldest were closed to make room: at most 32 are held open at once.
    int closed = 0;
    for (const int socket : idle) {
        pollfd wait{socket, POLLIN, 0};
        char c = 0;
        // A recv of 0 means the server closed its end. Neither call waits: a connection that is
        // still open has nothing to read and poll returns 0 for it at once.
        if (::poll(&wait, 1, 0) > 0 && ::recv(socket, &c, 1, MSG_DONTWAIT) == 0) ++closed;
        ::close(socket);
    }
    // Of the 32 places one went to the request for the state, so at most 31 idle connections could
    // stay, and at least 69 of the 100 must be closed.
    EXPECT_GE(closed, 100 - 31);
}

TEST_F(ViewServer, EndsWithStatusZeroOnInterruptTerminateOrDone) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        RunningView view(dir.path(), {});
        ASSERT_NE(view.port(), 0);
        const Outcome outcome = view.end(signal);
        // Looked at apart from the status: the program must catch the signal and exit by itself,
        // not be killed by it.
        EXPECT_TRUE(outcome.exited) << signal;
        EXPECT_EQ(outcome.status, 0) << signal;
    }
    RunningView view(dir.path(), {});
    const HttpReply reply = exchange(view.port(), view.post("done", ""));
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, "{\"ok\":true}");
    // No signal is passed, so this waits for the program to end on account of the post alone. The
    // reply was read in full before, which shows that the answer goes out ahead of the exit.
    const Outcome outcome = view.end();
    EXPECT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.err, "");
}

TEST_F(ViewServer, APortInUseIsSaidWithStatusOne) {
    RunningView first(dir.path(), {});
    ASSERT_NE(first.port(), 0);
    // The program ends without printing, so RunningView sees the end of the output and returns at
    // once with port 0, not after its 60 seconds.
    RunningView second(dir.path(), {"--no-browser", "--port", std::to_string(first.port()), "mandel"});
    const Outcome outcome = second.end();
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out, "");
    EXPECT_NE(outcome.err.find("port " + std::to_string(first.port())), std::string::npos) << outcome.err;
    EXPECT_NE(outcome.err.find("in use"), std::string::npos) << outcome.err;
}

TEST_F(ViewServer, ABrowserThatCannotBeStartedIsSaidAndTheAddressStillPrinted) {
    ScratchDir bin;
    // Puts an executable xdg-open into the folder that will be the program's whole PATH, so no
    // opener of the machine can be found and no real browser starts.
    const auto script = [&bin](const std::string& body) {
        bin.write("xdg-open", "#!/bin/sh\n" + body + "\n");
        std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
    };
    struct Case {
        const char* what;
        std::string body;  // the opener's script; empty for none at all
        bool said;
    };
    const std::vector<Case> cases = {
        {"no opener on the path", "", true},
        {"an opener that fails", "printf '%s\\n' \"$#\" \"$1\" > \"" + (bin / "called").string() + "\"; exit 3", true},
        {"an opener that works", "printf '%s\\n' \"$#\" \"$1\" > \"" + (bin / "called").string() + "\"", false},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(bin / "xdg-open");
        if (!c.body.empty()) script(c.body);
        Limits limits;
        limits.environment = {{"PATH", bin.path().string()}};
        RunningView view(dir.path(), {"mandel"}, limits);
        ASSERT_NE(view.port(), 0) << c.what;
        EXPECT_EQ(exchange(view.port(), view.get("state")).status, 200) << c.what;
        // An opener that ran has left its mark: then its ending has been seen a moment later.
        for (int i = 0; i < 100 && !c.body.empty() && !bin.exists("called"); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        const Outcome outcome = view.end(SIGTERM);
        EXPECT_EQ(outcome.status, 0) << c.what;
        EXPECT_EQ(outcome.err.find("browser could not be started") != std::string::npos, c.said) << c.what << ": " << outcome.err;
        if (!c.body.empty()) {
            // The address reached the opener as one argument, through no command line.
            EXPECT_EQ(bin.read("called"), "1\n" + view.firstLine()) << c.what;
            std::filesystem::remove(bin / "called");
        }
    }
}

TEST_F(ViewServer, TheCommandLineAsTheOtherProgramsHaveIt) {
    const Outcome help = run({TAMRIX_VIEW, "--help"}, dir.path());
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("Usage: tamrix-view [--port N] [--no-browser] NAME\n", 0), 0u) << help.out;
    const Outcome version = run({TAMRIX_VIEW, "--version"}, dir.path());
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "tamrix-view " TAMRIX_VERSION "\n");
    // In turn: no name, an option without its value, a port one above the highest, 65535, a port
    // that is no number, an unknown option, and two names. A wrong command line gives status 2,
    // while a field that cannot be served gives 1.
    for (const std::vector<std::string>& wrong : std::vector<std::vector<std::string>>{
             {}, {"--port"}, {"--port", "65536", "mandel"}, {"--port=x", "mandel"}, {"--frob", "mandel"}, {"a", "b"}}) {
        std::vector<std::string> command = {TAMRIX_VIEW};
        command.insert(command.end(), wrong.begin(), wrong.end());
        Limits limits;
        limits.separateErrors = true;
        const Outcome outcome = run(command, dir.path(), limits);
        EXPECT_EQ(outcome.status, 2);
        EXPECT_EQ(outcome.out, "");
        EXPECT_EQ(outcome.err.rfind("tamrix-view: ", 0), 0u) << outcome.err;
        EXPECT_TRUE(outcome.err.ends_with("\nTry 'tamrix-view --help' for more information.\n")) << outcome.err;
    }
}

// Each a field tamrix-view cannot serve: a clear message, status 1, nothing printed on
// standard output, nothing written.
TEST_F(ViewServer, RefusesAFieldItCannotServe) {
    const std::string pot = readSourceFile("examples/mandel.pot");
    const std::string gif = readSourceFile("examples/mandel.gif");
    struct Case {
        const char* what;
        std::string pot;  // empty: no file
        std::string gif;
        std::string said;
        std::string name = "mandel";
    };
    std::string badCode = gif;
    // Only a byte near the end changes, so the header, the sizes and the colour table stay good,
    // and the damage is found only by decoding the picture.
    badCode[gif.size() - 40] = static_cast<char>(0xff);  // somewhere in the LZW codes
    // The made GIFs each miss by one thing. The one of too few pixels codes 19,199 of its 160 x
    // 120 = 19,200 and then ends properly. A width of 161 does not go with a pot of 320, which
    // must be twice the GIF's. The one of 10000 x 5000 codes a single pixel, so a tiny file claims
    // a huge size.
    const std::vector<Case> cases = {
        {"no pot", "", gif, "mandel.pot is not in this folder"},
        {"no GIF", pot, "", "mandel.gif is not in this folder"},
        {"a pot cut short", pot.substr(0, pot.size() / 2), gif, "mandel.pot cannot be used: it is not a whole GIF"},
        {"a GIF cut in its header", pot, gif.substr(0, 20), "mandel.gif cannot be used: it is not a whole GIF"},
        {"a GIF with damaged codes", pot, badCode, "mandel.gif cannot be used: it is not a whole GIF"},
        {"a GIF of too few pixels", pot, makeGif({160, 120, false, 160 * 120 - 1}), "mandel.gif cannot be used: it is not a whole GIF"},
        {"a pot not a GIF", "P6 320 120 255", gif, "mandel.pot cannot be used: it is not a GIF"},
        {"an interlaced GIF", pot, makeGif({160, 120, true}), "mandel.gif cannot be used: it is interlaced"},
        {"a GIF of another size", pot, makeGif({161, 120}), "mandel.pot is 320 x 120 points, mandel.gif 161 x 120"},
        {"a pot as wide as the GIF", makeGif({160, 120}), gif, "mandel.pot is 160 x 120 points, mandel.gif 160 x 120"},
        {"a field too large", makeGif({10000, 5000, false, 1}), gif, "more than 8192 x 4096"},
        {"a name too long", pot, gif, "is too long", "a-name-of-24-characters-"},
    };
    for (const Case& c : cases) {
        ScratchDir caseDir;
        if (!c.pot.empty()) caseDir.write(c.name + ".pot", c.pot);
        if (!c.gif.empty()) caseDir.write(c.name + ".gif", c.gif);
        // Taken before the run and compared after it, which also holds for the cases where one of
        // the two files is left out.
        const auto before = caseDir.entries();
        Limits limits;
        limits.separateErrors = true;
        const Outcome outcome = run({TAMRIX_VIEW, "--no-browser", c.name}, caseDir.path(), limits);
        EXPECT_EQ(outcome.status, 1) << c.what;
        EXPECT_EQ(outcome.out, "") << c.what;
        EXPECT_NE(outcome.err.find(c.said), std::string::npos) << c.what << ": " << outcome.err;
        EXPECT_EQ(caseDir.entries(), before) << c.what;
    }
}

// NAME.pot in any letter case names the field NAME; files whose names differ from NAME.pot
// and NAME.gif in letter case alone are pointed out, since the scene will name them so.
TEST(ViewServerNames, TheFieldsNameInOtherLettersIsTakenOrPointedOut) {
    struct Case {
        std::string files;  // NAME of NAME.pot and NAME.gif, or MANDEL for MANDEL.POT and MANDEL.GIF
        std::string given;
        std::string said;  // on standard error; empty: served
    };
    // The line end in the last text matters: it shows that the message stops there, with no hint
    // in brackets, when no file of a like name is present.
    const std::vector<Case> cases = {
        {"mandel", "mandel.POT", ""},
        {"mandel", "mandel.Pot", ""},
        {"MANDEL", "MANDEL.POT", "MANDEL.pot is not in this folder (MANDEL.POT is: rename it MANDEL.pot, the name the scene will give POV-Ray)"},
        {"MANDEL", "mandel", "mandel.pot is not in this folder (MANDEL.POT is: rename it mandel.pot, the name the scene will give POV-Ray)"},
        {"other", "mandel", "mandel.pot is not in this folder\n"},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        const bool capitals = c.files == "MANDEL";
        dir.write(c.files + (capitals ? ".POT" : ".pot"), readSourceFile("examples/mandel.pot"));
        dir.write(c.files + (capitals ? ".GIF" : ".gif"), readSourceFile("examples/mandel.gif"));
        RunningView view(dir.path(), {"--no-browser", c.given});
        // A program that serves has to be told to stop, while one that refuses ends by itself;
        // sending it a signal could hide a refusal that never came.
        const Outcome outcome = view.end(c.said.empty() ? SIGTERM : 0);
        if (c.said.empty()) {
            EXPECT_EQ(outcome.status, 0) << c.given << ": " << outcome.err;
            EXPECT_EQ(view.port() != 0, true) << c.given;
        } else {
            EXPECT_EQ(outcome.status, 1) << c.given;
            EXPECT_NE(outcome.err.find(c.said), std::string::npos) << c.given << ": " << outcome.err;
        }
    }
}

TEST_F(ViewServer, AFileTooLargeToReadIsRefusedUnread) {
    // 65 MiB of nothing, made sparse: refused by its size, never read.
    std::filesystem::resize_file(dir / "mandel.pot", 65u << 20);
    Limits limits;
    limits.separateErrors = true;
    // Reading is bounded from a second side: with its address space held to 256 MiB, the program
    // cannot take memory freely either. Where addressLimit gives nothing, only the message is
    // checked.
    limits.addressSpace = addressLimit(rlim_t{256} << 20);
    const Outcome outcome = run({TAMRIX_VIEW, "--no-browser", "mandel"}, dir.path(), limits);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_NE(outcome.err.find("mandel.pot is too large: 65 MiB, more than 64 MiB"), std::string::npos) << outcome.err;
}

TEST_F(ViewServer, AnUnreadableFileIsRefused) {
    if (geteuid() == 0) GTEST_SKIP() << "as root a file's mode does not stop reading";
    std::filesystem::permissions(dir / "mandel.gif", std::filesystem::perms::none);
    Limits limits;
    limits.separateErrors = true;
    const Outcome outcome = run({TAMRIX_VIEW, "--no-browser", "mandel"}, dir.path(), limits);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_NE(outcome.err.find("mandel.gif cannot be read"), std::string::npos) << outcome.err;
}

// A chunked body's framing, which the body limit does not count, sent without end by
// whoever reaches the port, token or not.
TEST_F(ViewServer, AChunkedBodyCannotGrowTheServerWithoutEnd) {
    struct Case {
        const char* what;
        std::string start;  // after the headers; then blocks of `filler` without end
        std::string filler;
    };
    std::string trailer;
    // About 1 MB in 1000 header lines, so each block sent is whole lines and the next can follow
    // directly. The blank line that would end the trailers is never sent.
    for (int i = 0; i < 1000; ++i) trailer += "X-" + std::to_string(i) + ": " + std::string(1000, 'a') + "\r\n";
    // The first case opens a chunk of one byte and then goes on with its extension for ever, with
    // no line end. The second sends a full body of one byte and the closing chunk of size 0, after
    // which trailers may follow until a blank line.
    const std::vector<Case> cases = {
        {"a chunk extension", "1;", std::string(1 << 20, 'a')},
        {"trailers", "1\r\na\r\n0\r\n", trailer},
    };
    Limits limits;
    limits.addressSpace = addressLimit(rlim_t{256} << 20);
    RunningView view(dir.path(), {}, limits);
    ASSERT_NE(view.port(), 0);
    for (const Case& c : cases) {
        const int socket = connectTo(view.port());
        ASSERT_GE(socket, 0);
        // The path has no token: the limit has to hold before the request is known to be the
        // page's.
        ASSERT_TRUE(sendAll(socket, "POST /state HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(view.port()) +
                                        "\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n" + c.start));
        // Until the server answers, or 512 MiB: twice what it may take in all.
        std::size_t sent = 0;
        for (; sent < (std::size_t{512} << 20); sent += c.filler.size()) {
            pollfd wait{socket, POLLIN, 0};
            // Stops at the first sign of an answer or a close, or when sending fails because the
            // server has closed. Were the loop to go on to its end, the server would have
            // swallowed it all, and the reply checked below would not be the 413.
            if (::poll(&wait, 1, 0) > 0 || !sendAll(socket, c.filler)) break;
        }
        std::string raw;
        readToEnd(socket, raw, 20);
        ::close(socket);
        EXPECT_EQ(parseReply(raw).status, 413) << c.what << ", after " << (sent >> 20) << " MiB";
    }
    EXPECT_EQ(exchange(view.port(), view.get("state")).status, 200);
    const Outcome outcome = view.end(SIGTERM);
    EXPECT_EQ(outcome.status, 0) << outcome.err;
}

// tamrix reads a FIFO as its bytes come; the server, one thread for every page, must not
// wait on one, nor on a link to one.
TEST_F(ViewServer, AFifoNamedInfoTxtIsNotWaitedFor) {
    for (const bool linked : {false, true}) {
        ScratchDir caseDir;
        putExampleField(caseDir);
        ScratchDir elsewhere;
        // In the second round the FIFO lies in another folder and info.txt is a link to it, so a
        // check that looks only at the entry itself, not at what it leads to, would miss it.
        const std::filesystem::path fifo = linked ? elsewhere / "fifo" : caseDir / "info.txt";
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        if (linked) std::filesystem::create_symlink(fifo, caseDir / "info.txt");
        RunningView view(caseDir.path(), {});
        const HttpReply state = exchange(view.port(), view.get("state"));
        // Opening a FIFO for reading waits until someone opens it for writing, and nobody does
        // here. A server caught in that would give no answer, and exchange would come back with
        // status 0 after 20 seconds.
        EXPECT_EQ(state.status, 200) << linked;
        EXPECT_NE(state.body.find(R"j("info":null,"message":"info.txt is not a file but a FIFO, a device or a socket: it is not read")j"),
                  std::string::npos)
            << state.body;
        // A save replaces a link, as any link, and refuses to replace the FIFO itself.
        const HttpReply saved = exchange(view.port(), view.post("save", linesBody(savedLines)));
        if (linked) {
            EXPECT_EQ(saved.status, 200) << saved.body;
            EXPECT_EQ(caseDir.read("info.txt"), crlf(savedLines));
        } else {
            EXPECT_GE(saved.status, 500) << saved.body;
            EXPECT_NE(saved.body.find("nothing was saved"), std::string::npos) << saved.body;
        }
        // Asked of the FIFO's own path, so in the linked round it shows that the save took away
        // the link and left its target as it was.
        EXPECT_TRUE(std::filesystem::is_fifo(fifo));
        EXPECT_EQ(exchange(view.port(), view.get("")).status, 200);
        const Outcome outcome = view.end(SIGTERM);
        EXPECT_EQ(outcome.status, 0) << outcome.err;
    }
}

// An address that reached nobody: said, status 1, instead of a server nobody can find.
TEST_F(ViewServer, AnAddressThatCannotBePrintedIsSaid) {
    Limits limits;
    limits.closedOutput = true;
    limits.separateErrors = true;
    // Started directly and not through RunningView, which would wait for a first line on an output
    // that is closed.
    Child child = start({TAMRIX_VIEW, "--no-browser", "mandel"}, dir.path(), limits);
    // Should it serve on regardless, it is ended after a minute and the case fails.
    int wstatus = 0;
    pid_t ended = 0;
    for (int i = 0; i < 600 && ended == 0; ++i) {
        // Returns 0 while the program runs and its process id once it has ended. 600 rounds of 100
        // ms make the minute.
        ended = ::waitpid(child.pid, &wstatus, WNOHANG);
        if (ended == 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (ended == 0) ::kill(child.pid, SIGKILL);
    Outcome outcome = finish(child);
    // The waitpid above has already collected the exit status, and a process can be waited for
    // only once, so finish cannot learn it. It is filled in here from wstatus, a signal as a
    // negative number; finish is still needed for the error text.
    if (ended != 0) {
        outcome.exited = WIFEXITED(wstatus);
        outcome.status = outcome.exited ? WEXITSTATUS(wstatus) : -WTERMSIG(wstatus);
    }
    EXPECT_TRUE(outcome.exited);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err, "tamrix-view: the page's address could not be written to standard output\n");
}

// What the browser is started with: the signals as a shell leaves them, not the ignored
// SIGPIPE and SIGXFSZ the server runs with.
TEST_F(ViewServer, TheBrowserStartsWithTheSignalsAtTheirDefault) {
    ScratchDir bin;
    // Ignored and blocked signals are inherited through fork and exec, so what grep finds in its
    // own /proc/self/status is what the opener was started with. The text is written under another
    // name and then moved, so that the test never reads a half-written file.
    bin.write("xdg-open", "#!/bin/sh\ngrep -E '^Sig(Ign|Blk):' /proc/self/status > \"" + (bin / "signals").string() + ".new\"\nmv \"" +
                              (bin / "signals").string() + ".new\" \"" + (bin / "signals").string() + "\"\n");
    std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
    Limits limits;
    // grep and mv are programs, so the system's folders are needed too; the scratch folder stands
    // first and its xdg-open is the one found.
    limits.environment = {{"PATH", bin.path().string() + ":/usr/bin:/bin"}};
    RunningView view(dir.path(), {"mandel"}, limits);
    ASSERT_NE(view.port(), 0);
    for (int i = 0; i < 300 && !bin.exists("signals"); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const std::string signals = bin.read("signals");
    view.end(SIGTERM);
    const auto mask = [&signals](const std::string& name) {
        const std::size_t at = signals.find(name + ":");
        // The kernel gives each mask as a hexadecimal number after the name, a colon and a tab,
        // which stoull skips. If the line is missing, all bits are set and the checks below fail.
        return at == std::string::npos ? ~0ull : std::stoull(signals.substr(at + name.size() + 1), nullptr, 16);
    };
    // Signal n is bit n - 1: SIGPIPE, 13 on Linux, is bit 12, or 0x1000.
    const auto bit = [](int signal) { return 1ull << (signal - 1); };
    // Only these two are looked at, because other signals may have been ignored already by
    // whatever started the tests, and that is inherited as well.
    EXPECT_EQ(mask("SigIgn") & (bit(SIGPIPE) | bit(SIGXFSZ)), 0u) << signals;
    EXPECT_EQ(mask("SigBlk"), 0u) << signals;
}

// A Ctrl-C in the terminal goes to the whole foreground process group: it ends the program,
// not the browser the program started, which the user goes on using.
TEST_F(ViewServer, ACtrlCEndsTheProgramAndNotTheBrowserItStarted) {
    const auto setsid = findOnPath("setsid");
    if (!setsid) GTEST_SKIP() << "no setsid to give the program a process group of its own, as a shell does";
    ScratchDir bin;
    const std::string mark = (bin / "interrupted").string();
    const std::string pid = (bin / "pid").string();
    // A browser that keeps running, and marks an interrupt that reaches it; its output away
    // from the program's, whose end is read to the last byte.
    bin.write("xdg-open", "#!/bin/sh\nexec > /dev/null 2>&1\ntrap 'echo > \"" + mark + "\"; exit 130' INT\necho $$ > \"" + pid + ".new\"\nmv \"" + pid +
                              ".new\" \"" + pid + "\"\nwhile :; do sleep 1; done\n");
    std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
    Limits limits;
    limits.environment = {{"PATH", bin.path().string() + ":/usr/bin:/bin"}};
    // setsid execs the program itself: the program leads its group, as a shell's job does.
    RunningView view(dir.path(), {"mandel"}, limits, setsid->string());
    ASSERT_NE(view.port(), 0);
    for (int i = 0; i < 300 && !bin.exists("pid"); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_TRUE(bin.exists("pid"));
    // The number is $$ of the script, written to a side file and moved into place, so it is
    // complete once the file exists. The script stays alive in its loop until it is killed.
    const pid_t browser = std::stoi(bin.read("pid"));
    ::kill(-view.pid(), SIGINT);
    const Outcome outcome = view.end();
    EXPECT_EQ(outcome.status, 0);
    // The browser, had the interrupt reached it, has marked it by the time it is asked to end.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // Signal 0 is not delivered; kill only reports whether the process is there.
    EXPECT_EQ(::kill(browser, 0), 0) << "the browser was ended with the program";
    ::kill(browser, SIGKILL);
    EXPECT_FALSE(bin.exists("interrupted"));
}

// The field's bytes, asked for by every connection there may be at once and read by none
// of them for a while: held once, not once for each.
TEST_F(ViewServer, TheFieldIsSentToManyConnectionsAtOnceInBoundedMemory) {
    // A pot is twice as wide as its field. At 9 bits a pixel the 32 million pixels make a file of
    // about 36 MB, so 31 copies of it would come to more than 1.1 GB, far beyond the 512 MiB
    // allowed below.
    dir.write("big.pot", makeGif({8000, 4000}));
    dir.write("big.gif", makeGif({4000, 4000}));
    const std::uintmax_t potSize = std::filesystem::file_size(dir / "big.pot");
    Limits limits;
    limits.addressSpace = addressLimit(rlim_t{512} << 20);
    RunningView view(dir.path(), {"--no-browser", "big"}, limits);
    ASSERT_NE(view.port(), 0) << view.firstLine();
    // As many as may be open at once, with room for the one that asks for the state.
    std::vector<int> readers;
    for (int i = 0; i < 31; ++i) {
        const int socket = connectTo(view.port());
        ASSERT_GE(socket, 0);
        // The request is sent but nothing is read yet, so the server can pass on only what the
        // socket buffers take and has to hold its place in the file for each connection.
        ASSERT_TRUE(sendAll(socket, view.get("field.pot")));
        readers.push_back(socket);
    }
    // Every request has been taken up once this later one is answered.
    EXPECT_EQ(exchange(view.port(), view.get("state")).status, 200);
    // Read one after another: while the first takes its file, the others go on waiting, and each
    // must still get all of it in the end.
    for (const int socket : readers) {
        std::string raw;
        readToEnd(socket, raw, 60);
        ::close(socket);
        EXPECT_EQ(parseReply(raw).body.size(), potSize);
    }
    const Outcome outcome = view.end(SIGTERM);
    EXPECT_EQ(outcome.status, 0) << outcome.err;
}

// The same large field with a single reader, so if the case above fails and this one passes, the
// fault lies in serving many at once and not in opening the field.
TEST_F(ViewServer, AFieldOf4000By4000PointsOpensInBoundedMemory) {
    dir.write("big.pot", makeGif({8000, 4000}));
    dir.write("big.gif", makeGif({4000, 4000}));
    Limits limits;
    limits.addressSpace = addressLimit(rlim_t{512} << 20);
    RunningView view(dir.path(), {"--no-browser", "big"}, limits);
    ASSERT_NE(view.port(), 0) << view.firstLine();
    EXPECT_NE(exchange(view.port(), view.get("state")).body.find("\"field\":{\"width\":4000,\"height\":4000}"), std::string::npos);
    EXPECT_EQ(exchange(view.port(), view.get("field.pot")).body.size(), std::filesystem::file_size(dir / "big.pot"));
}

}  // namespace
}  // namespace tamrix::testing
