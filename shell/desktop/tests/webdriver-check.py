#!/usr/bin/env python3
"""Drives kirav-sh through WebKitWebDriver (run inside an X server):

    webdriver-check.py KIRAV_SH

The start address shows the home, never "Page not found"; a deep link serves the page and the
page shows the core's answer; the title is the product's;
leaving the packaged origin by navigation is refused, the window stays on the page; open_url
hands https and mailto addresses to the desktop's default handler and refuses addresses it
cannot write back, without ending the application.
"""
import sys
import time

from selenium import webdriver
from selenium.common.exceptions import TimeoutException, WebDriverException
from selenium.webdriver.common.by import By
from selenium.webdriver.support import expected_conditions as EC
from selenium.webdriver.support.ui import WebDriverWait
from selenium.webdriver.webkitgtk.options import Options


def open_url(driver, url):
    """The page's open_url call: "ok", or the error's message."""
    return driver.execute_async_script(
        "const done = arguments[arguments.length - 1];"
        "window.webkit.messageHandlers.kirav.postMessage({command: 'open_url', args: {url: arguments[0]}})"
        ".then(() => done('ok'), (e) => done(String(e.message)));", url)


def main():
    binary = sys.argv[1]
    options = Options()
    options.binary_location = binary
    options.add_argument("--automation")
    options.set_capability("browserName", "kirav-sh")
    driver = webdriver.WebKitGTK(executable_path="/usr/bin/WebKitWebDriver", options=options)
    try:
        driver.set_page_load_timeout(10)
        # The window's own start address shows the home, with the almanac's tab beside it.
        driver.get("kirav://app/")
        WebDriverWait(driver, 15).until(EC.presence_of_element_located((By.CSS_SELECTOR, "[data-testid=home]")))
        assert not driver.find_elements(By.CSS_SELECTOR, "[data-testid=not-found]"), "the start page is not found"
        assert "Page not found" not in driver.find_element(By.TAG_NAME, "body").text
        WebDriverWait(driver, 15).until(EC.presence_of_element_located((By.CSS_SELECTOR, "[data-testid=tab-panchang]")))
        driver.get("kirav://app/panchang/today?place=ujjain#top")
        version = WebDriverWait(driver, 15).until(
            EC.text_to_be_present_in_element((By.CSS_SELECTOR, "[data-testid=app-version]"), "1.6.0"))
        assert version, "the page did not show the core's version"
        assert driver.title == "kirav.sh", f"title {driver.title!r}"
        assert driver.current_url.startswith("kirav://app/panchang/today"), driver.current_url
        try:
            driver.get("https://example.invalid/")
        except (TimeoutException, WebDriverException):
            pass  # a refused navigation never finishes loading
        time.sleep(0.5)
        assert driver.current_url.startswith("kirav://app/"), f"left the packaged origin: {driver.current_url}"
        assert driver.find_element(By.CSS_SELECTOR, "[data-testid=app-version]").text == "1.6.0"
        # Accepted addresses leave for the desktop's default handler (the check installs a stand-in).
        for url in ("HTTPS://Example.Invalid:443/report?kind=kundali#top", "mailto:hello@example.invalid?subject=kirav.sh"):
            answer = open_url(driver, url)
            assert answer == "ok", f"open_url {url}: {answer}"
        # Addresses GLib reads leniently but cannot write back are refused, and the window goes on.
        for url in ("https://a;b/", "mailto://a;b/", "mailto:/.//example.invalid", "https://i;raav/../privacy"):
            answer = open_url(driver, url)
            assert answer == "External URL is unavailable.", f"open_url {url}: {answer}"
        assert driver.find_element(By.CSS_SELECTOR, "[data-testid=app-version]").text == "1.6.0"
        print("webdriver check: ok (deep link, core answer, title, refused navigation, open_url, refused open_url)")
    finally:
        driver.quit()


if __name__ == "__main__":
    main()
