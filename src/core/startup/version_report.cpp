/*
 * Fills one template for each version and adds the line breaks here, the last one included, since
 * the templates carry none.
 */
#include "startup/version_report.hpp"

#include "text/texts.hpp"

namespace dorvatak {

std::string version_report(std::string_view shell_version, const desktop::EngineVersions& engine) {
    return text::filled(text::Key::version_shell, {shell_version}) + "\n" +
           text::filled(text::Key::version_engine, {engine.engine}) + "\n" +
           text::filled(text::Key::version_toolkit, {engine.toolkit}) + "\n";
}

}  // namespace dorvatak
