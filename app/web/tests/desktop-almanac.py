#!/usr/bin/env python3
"""The almanac in the real desktop window, driven through WebKitWebDriver (inside an X server):

    desktop-almanac.py KIRAV_SH SCREENSHOT

Opens a deep link to the almanac, waits for its eight cards and keeps a screenshot, then
steps through a few days and prints two figures measured in the page: how long an event of the
core takes to reach the page (window.__kiravEventMs) and how long a day step takes to show
(window.__kiravAlmanacMs).
"""
import statistics
import sys

from selenium import webdriver
from selenium.webdriver.common.by import By
from selenium.webdriver.support import expected_conditions as EC
from selenium.webdriver.support.ui import WebDriverWait
from selenium.webdriver.webkitgtk.options import Options

DEEP_LINK = ("kirav://app/panchang?date=2025-01-05&lat=23.1765&lng=75.7885&tz=Asia%2FKolkata"
             "&calendar=gregorian&ayanamsa=lahiri&time=12h&place=Ujjain")


def main():
    binary, shot = sys.argv[1], sys.argv[2]
    options = Options()
    options.binary_location = binary
    options.add_argument("--automation")
    options.set_capability("browserName", "kirav-sh")
    driver = webdriver.WebKitGTK(executable_path="/usr/bin/WebKitWebDriver", options=options)
    try:
        driver.set_page_load_timeout(10)
        driver.set_window_size(1280, 800)
        driver.get(DEEP_LINK)
        wait = WebDriverWait(driver, 20)
        # The day's first card and the eight cards.
        wait.until(lambda d: len(d.find_elements(By.CSS_SELECTOR, "[data-card]")) == 9)
        place = driver.find_element(By.CSS_SELECTOR, "[data-testid=panchang-place]").text
        assert place.startswith("Ujjain"), f"place {place!r}"
        date = driver.find_element(By.CSS_SELECTOR, "[data-testid=panchang-date]").text
        assert date == "Sunday, 5 January 2025", f"date {date!r}"
        wait.until(EC.presence_of_element_located((By.CSS_SELECTOR, "[data-testid=day-horizon]")))
        driver.get_screenshot_as_file(shot)
        print(f"desktop almanac: ok ({place}, {date}); screenshot {shot}")
        step_days(driver, wait)
    finally:
        driver.quit()


def step_days(driver, wait):
    expected = [f"{day}, {n} January 2025" for n, day in
                zip(range(6, 16), ["Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday",
                                   "Monday", "Tuesday", "Wednesday"])]
    for date in expected:
        before = driver.execute_script("return (window.__kiravAlmanacMs || []).length")
        driver.find_element(By.CSS_SELECTOR, "[data-testid=next-day]").click()
        wait.until(lambda d: d.find_element(By.CSS_SELECTOR, "[data-testid=panchang-date]").text == date)
        wait.until(lambda d: d.execute_script("return (window.__kiravAlmanacMs || []).length") > before)
    steps = driver.execute_script("return (window.__kiravAlmanacMs || []).slice(-%d)" % len(expected))
    events = driver.execute_script("return window.__kiravEventMs || []")
    assert events, "no event of the core reached the page"
    print(f"desktop almanac: day step on screen ms: median {statistics.median(steps):.1f}, max {max(steps):.1f} "
          f"({len(steps)} steps)")
    print(f"desktop almanac: core event to page ms: median {statistics.median(events):.2f}, max {max(events):.2f} "
          f"({len(events)} events: {', '.join(f'{e:.2f}' for e in events)})")


if __name__ == "__main__":
    main()
