#!/usr/bin/env python3
"""A plain browser: WebKitGTK's own web view in a window, without the shell and its web-process
extension, loading the address named on the command line. It trusts the test origin's
certificate (the PEM file named second) for that address's host, and runs until it is ended."""
import sys
from urllib.parse import urlsplit

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("WebKit2", "4.1")
from gi.repository import Gio, Gtk, WebKit2  # noqa: E402


def main(address, certificate):
    context = WebKit2.WebContext.get_default()
    context.allow_tls_certificate_for_host(Gio.TlsCertificate.new_from_file(certificate), urlsplit(address).hostname)
    view = WebKit2.WebView.new_with_context(context)
    window = Gtk.Window(title="plain browser")
    window.set_default_size(800, 600)
    window.add(view)
    window.connect("destroy", Gtk.main_quit)
    window.show_all()
    view.load_uri(address)
    Gtk.main()


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
