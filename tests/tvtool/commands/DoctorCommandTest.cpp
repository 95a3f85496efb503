#include "tests/tvtool/ToolRunner.h"

#include <gmock/gmock.h>

namespace tvtest {
namespace {

class DoctorCommandTest : public ToolTest {
protected:
    // Returns what the doctor tells, with "HOME" for the home and "BUNDLE" for the versions folder.
    std::string Examine(const std::string& settings, const std::string& options = "") {
        return Script("unset SSL_CERT_DIR all_proxy ALL_PROXY https_proxy HTTPS_PROXY no_proxy "
                      "NO_PROXY\nexport SSL_CERT_FILE=$PWD/a " +
                      settings + "\ntvtool doctor " + options +
                      " >o\nsed \"s#$PWD#HOME#g; "
                      "s#/[^ ]*/TVframework.framework/Versions/3#BUNDLE#\" o");
    }
};

TEST_F(DoctorCommandTest, TellsWhatTheFrameworkWouldDo) {
    const std::string registry = "machine/Nimbus Works/Nimbus Works Registry";
    const std::string variables = "    MajVersion         7  (built in, fixed)\n"
                                  "    MinVersion         4  (built in, fixed)\n"
                                  "    AppName            Calyx  (built in)\n"
                                  "    ShortAppKey        CX  (built in)\n";
    Write("a", "-----BEGIN CERTIFICATE-----");
    Write(registry, "[CX7]\nProdRegURL=https://u:secret@h.example/\n");
    EXPECT_EQ(Examine("https_proxy=p:1"),
              R"(  Library              BUNDLE/TVframework  (can be loaded)
  CXMnwc               BUNDLE/Resources/CXMnwc  (in order, 1 variable)
)" + variables + R"(    AppKey             CX7  (CXMnwc)
  Application key      CX7  (the variable AppKey)
  Shared registry      HOME/machine/Nimbus Works/Nimbus Works Registry  (the default place; sectioned format, 45 bytes, 1 value)
  Registration         https://u:***@h.example/  (ProdRegURL of "CX7" in HOME/machine/Nimbus Works/Nimbus Works Registry)
  Proxy                http://p:1  (https_proxy)
  Certificates         HOME/a  (SSL_CERT_FILE)
  HTTP support         can be loaded
  Text encoding        UTF-8  (this build's default)
  Preferences          HOME/.config/com.NimbusWorks.NWCX7.plist  (there is no file yet)
  Configuration folder HOME/.config  (below HOME)
  Data folder          HOME/.local/share  (below HOME)
  Machine data folder  HOME/machine  (TV_MACHINE_DATA_DIR)
Everything here works.
)");
    Write(registry, "!NWREG 1.0 {\n[CX7]\nProdRegURL=ftp://x/");
    Write(".config/com.NimbusWorks.NWCX7.plist", "<");
    EXPECT_EQ(Examine("TV_SYSTEM_ENCODING=UTF-16 SSL_CERT_FILE=none XDG_DATA_HOME=x",
                      "--bundle machine"),
              "tvtool: TV_SYSTEM_ENCODING \"UTF-16\": no 8-bit encoding has this name; the default "
              "is used\n[1]\n"
              R"(! Library              machine/Versions/3/TVframework
                       there is no library here; install it, or name its folder with --bundle
! CXMnwc               machine/Versions/3/Resources/CXMnwc
                       cannot be read: No such file or directory; the built-in variables alone hold
)" + variables + R"(! Application key      (none)  (the variable AppKey)
                       without a key nothing is found in the shared registry
! Shared registry      HOME/machine/Nimbus Works/Nimbus Works Registry  (the default place; current format, 38 bytes, 0 values)
                       HOME/machine/Nimbus Works/Nimbus Works Registry:2:1: this character cannot stand here; what follows is not read
! Registration         (none)  (this build has none, and no ProdRegURL of "" is in HOME/machine/Nimbus Works/Nimbus Works Registry)
                       there is no address, so nothing is sent
  Proxy                (none)
! Certificates         none  (SSL_CERT_FILE)
                       cannot be read: No such file or directory
  HTTP support         can be loaded
! Text encoding        UTF-8  (TV_SYSTEM_ENCODING)
                       "UTF-16" is no character set that texts can have, so it is ignored
! Preferences          HOME/.config/com.NimbusWorks.NWCX7.plist
                       is no property list; the next change moves it aside and starts anew
  Configuration folder HOME/.config  (below HOME)
! Data folder          HOME/.local/share  (below HOME)
                       XDG_DATA_HOME is "x", no absolute path, and is ignored
  Machine data folder  HOME/machine  (TV_MACHINE_DATA_DIR)
9 warnings.
)");
    EXPECT_THAT(Examine("A=", "--json"), testing::StartsWith("[1]\n"
                                                             R"([
  {
    "item": "Library",
    "value": "BUNDLE/TVframework",
    "source": "can be loaded",
    "warning": null
  },
)"));
    EXPECT_EQ(Script("tvtool doctor --bundle none"),
              Fails(3, "none: there is no such folder; name a TVframework.framework"));
}

}  // namespace
}  // namespace tvtest
