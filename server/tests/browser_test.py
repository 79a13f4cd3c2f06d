"""The workbench page in a real browser: Debian's chromium, headless, driven by selenium.

Starts `qorvex serve` on an ephemeral loopback port over the bundled sample, loads the page, and
works it as a user does: picks an instrument, types formulas, changes a parameter, opens an
indicator, screens the directory. What the chart shows is read from the charting library's own
series data and compared with the server's API answers for the same formula.

    browser_test.py QORVEX_TOOL [--screenshot FILE]
"""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
import urllib.request

from selenium import webdriver
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import Select, WebDriverWait

TOOL = None
SCREENSHOT = None
WAIT = 15  # seconds any one step may take


def start_server():
    server = subprocess.Popen([TOOL, 'serve', '--port', '0'], stdout=subprocess.PIPE, text=True)
    line = server.stdout.readline()
    match = re.search(r'http://127\.0\.0\.1:\d+/', line)
    if not match:
        server.kill()
        raise RuntimeError(f'qorvex serve printed no address: {line!r}')
    return server, match.group(0)


def start_browser(profile):
    options = webdriver.ChromeOptions()
    for arg in ['--headless', '--disable-dev-shm-usage', '--disable-gpu', '--no-first-run',
                '--disable-background-networking', '--disable-component-update', '--disable-sync',
                '--window-size=1400,820', '--lang=en-US', f'--user-data-dir={profile}']:
        options.add_argument(arg)
    if os.geteuid() == 0:
        options.add_argument('--no-sandbox')
    return webdriver.Chrome(options=options)


class Workbench(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server, cls.url = start_server()
        cls.profile = tempfile.mkdtemp(prefix='qorvex-browser-')
        try:
            cls.driver = start_browser(cls.profile)
        except Exception:
            cls.server.kill()
            raise
        cls.driver.get(cls.url)
        cls.wait_for(lambda d: 'bars' in cls.status())

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()
        cls.server.terminate()
        cls.server.wait(timeout=10)
        shutil.rmtree(cls.profile, ignore_errors=True)

    @classmethod
    def wait_for(cls, condition, message='condition'):
        return WebDriverWait(cls.driver, WAIT).until(condition, message)

    @classmethod
    def status(cls):
        return cls.driver.find_element(By.ID, 'status').text

    def api(self, path, body):
        request = urllib.request.Request(self.url.rstrip('/') + path, data=json.dumps(body).encode(),
                                         headers={'Content-Type': 'application/json'})
        with urllib.request.urlopen(request, timeout=WAIT) as response:
            return json.load(response)

    def evaluations(self):
        return int(self.driver.find_element(By.TAG_NAME, 'body').get_attribute('data-evaluations') or 0)

    def series(self):
        return self.driver.execute_script('return window.workbench.chart.snapshot()')

    def line(self, name):
        found = [s for s in self.series() if s['name'] == name]
        return found[0] if found else None

    def type_formula(self, text):
        """Replaces the editor's text by typing, as a user does, and waits for the redraw."""
        before = self.evaluations()
        editor = self.driver.find_element(By.ID, 'formula')
        editor.click()
        editor.send_keys(Keys.CONTROL, 'a')
        editor.send_keys(Keys.DELETE)
        editor.send_keys(text)
        editor.send_keys(Keys.ESCAPE)  # closes a completion list left open
        self.wait_for(lambda d: self.evaluations() > before and 'evaluating' not in self.status(),
                      f'an evaluation of {text!r}')

    def last_value(self, formula, instrument, parameters=None):
        answer = self.api('/api/evaluate', {'formula': formula, 'instrument': instrument,
                                            'parameters': parameters or {}})
        values = [v for v in answer['lines'][-1]['values'] if v is not None]
        return values[-1], len(values)

    def current(self):
        return self.driver.execute_script('return window.workbench.state.current')

    def test_1_draws_the_typed_formula_and_marks_errors(self):
        self.type_formula('FAST:MA(C,5),COLORRED;SLOW:EMA(C,30);')
        for name, formula in (('FAST', 'MA(C,5)'), ('SLOW', 'EMA(C,30)')):
            drawn = self.line(name)
            self.assertIsNotNone(drawn, self.series())
            want, count = self.last_value(formula, self.current())
            self.assertEqual(drawn['points'], count)
            self.assertAlmostEqual(drawn['last'], want, places=9)
        self.assertIn('bars', self.status())

        self.type_formula('X:MAA(C,5);')
        box = self.wait_for(lambda d: d.find_element(By.ID, 'formula-error'))
        self.wait_for(lambda d: box.is_displayed())
        self.assertIn('formula:1:3: unknown function MAA', box.text)
        marked = self.driver.find_elements(By.CSS_SELECTOR, '#editor-highlight .tok-error')
        self.assertEqual(''.join(m.text for m in marked), 'MAA')

    def test_2_completes_registered_names(self):
        editor = self.driver.find_element(By.ID, 'formula')
        editor.click()
        editor.send_keys(Keys.CONTROL, 'a')
        editor.send_keys(Keys.DELETE)
        editor.send_keys('HH')
        items = self.wait_for(lambda d: d.find_elements(By.CSS_SELECTOR, '#completions li'))
        names = [i.get_attribute('data-name') for i in items]
        self.assertIn('HHV', names)
        self.assertTrue(all(n.upper().startswith('HH') for n in names), names)
        while self.driver.find_element(By.CSS_SELECTOR, '#completions li.selected').get_attribute('data-name') != 'HHV':
            editor.send_keys(Keys.ARROW_DOWN)
        editor.send_keys(Keys.TAB)
        self.assertEqual(editor.get_attribute('value'), 'HHV')
        self.assertEqual(self.driver.find_element(By.CSS_SELECTOR, '#editor-highlight .tok-fn').text, 'HHV')

    def test_3_a_parameter_change_redraws(self):
        self.type_formula('N:=5;M:MA(C,N);')
        field = self.wait_for(lambda d: d.find_element(By.CSS_SELECTOR, '#parameters input[data-parameter="N"]'))
        self.assertEqual(field.get_attribute('value'), '5')
        before = self.evaluations()
        field.send_keys(Keys.CONTROL, 'a')
        field.send_keys('12')
        field.send_keys(Keys.ENTER)
        self.wait_for(lambda d: self.evaluations() > before and 'evaluating' not in self.status())
        want, count = self.last_value('N:=5;M:MA(C,N);', self.current(), {'N': 12})
        drawn = self.line('M')
        self.assertEqual(drawn['points'], count)
        self.assertAlmostEqual(drawn['last'], want, places=9)

    def test_4_picks_an_instrument_and_opens_an_indicator(self):
        search = self.driver.find_element(By.ID, 'instrument-search')
        before = self.evaluations()
        search.send_keys('601000')
        self.wait_for(lambda d: self.current() == '1.601000' and self.evaluations() > before)
        self.wait_for(lambda d: '1.601000' in self.status())
        self.assertEqual(len(Select(self.driver.find_element(By.ID, 'instrument')).options), 1)
        search.clear()
        search.send_keys(Keys.BACKSPACE)

        before = self.evaluations()
        self.driver.find_element(By.CSS_SELECTOR, '#indicators button[data-indicator="MACD"]').click()
        self.wait_for(lambda d: self.evaluations() > before and 'evaluating' not in self.status())
        self.assertIn('EMA', self.driver.find_element(By.ID, 'formula').get_attribute('value'))
        names = {s['name'] for s in self.series()}
        self.assertTrue({'DIF', 'DEA', 'MACD'} <= names, names)
        self.assertEqual(self.current(), '1.601000')

        Select(self.driver.find_element(By.ID, 'period')).select_by_value('5min')
        self.wait_for(lambda d: '5min bars' in self.status())
        if SCREENSHOT:
            self.driver.save_screenshot(SCREENSHOT)

    def test_5_screens_the_directory(self):
        Select(self.driver.find_element(By.ID, 'period')).select_by_value('day')
        self.type_formula('UP:C>MA(C,20);')
        self.driver.find_element(By.ID, 'tab-screen').click()
        self.driver.find_element(By.ID, 'screen-all').click()
        self.driver.find_element(By.ID, 'screen-run').click()
        self.wait_for(lambda d: d.find_element(By.TAG_NAME, 'body').get_attribute('data-screen') in ('done', 'error'))
        self.assertEqual(self.driver.find_element(By.TAG_NAME, 'body').get_attribute('data-screen'), 'done',
                         self.driver.find_element(By.ID, 'screen-status').text)
        rows = self.driver.find_elements(By.CSS_SELECTOR, '#screen-table tbody tr')
        instruments = self.driver.execute_script('return window.workbench.state.instruments.length')
        self.assertEqual(len(rows), instruments)
        # The table shows the server's screen: the same instruments selected.
        started = self.api('/api/screen', {'formula': 'UP:C>MA(C,20);', 'period': 'day'})
        result = self.wait_for(lambda d: (lambda r: r if r['state'] != 'running' else None)(
            json.load(urllib.request.urlopen(f"{self.url}api/screen/{started['id']}", timeout=WAIT))))
        want = sorted(r['id'] for r in result['rows'] if r['selected'])
        got = sorted(r.get_attribute('data-instrument') for r in rows
                     if r.find_elements(By.TAG_NAME, 'td')[-1].text == 'yes')
        self.assertEqual(got, want)
        progress = self.driver.find_element(By.ID, 'screen-progress')
        self.assertEqual(progress.get_attribute('value'), progress.get_attribute('max'))
        # Sorting by code descending puts the largest code first.
        header = self.driver.find_element(By.CSS_SELECTOR, '#screen-table th[data-column="id"]')
        header.click()
        header = self.driver.find_element(By.CSS_SELECTOR, '#screen-table th[data-column="id"]')
        header.click()
        ids = [r.get_attribute('data-instrument') for r in
               self.driver.find_elements(By.CSS_SELECTOR, '#screen-table tbody tr')]
        self.assertEqual(ids, sorted(ids, reverse=True))
        before = self.evaluations()
        target = ids[-1]
        self.driver.find_elements(By.CSS_SELECTOR, '#screen-table tbody tr')[-1].click()
        self.wait_for(lambda d: self.current() == target and self.evaluations() > before)
        self.assertTrue(self.driver.find_element(By.ID, 'chart-view').is_displayed())


if __name__ == '__main__':
    args = sys.argv[1:]
    if '--screenshot' in args:
        at = args.index('--screenshot')
        SCREENSHOT = os.path.abspath(args[at + 1])
        del args[at:at + 2]
    if len(args) != 1:
        sys.exit(__doc__)
    TOOL = args[0]
    unittest.main(argv=[sys.argv[0], '-v'])
