// What the browser scripts read from the game's page: its first frames and
// the message box it shows instead of the game.

// Waits until the game has run more than `frameCount` frames or the page
// shows its message; returns that message, '' while the game runs.
export async function gameOrMessage(page, frameCount, timeout) {
  await page.waitForFunction((n) => (window.Module && Module.ringsmithFrames > n) ||
                                    document.getElementById('message').style.display === 'block',
                             frameCount, { timeout });
  return page.evaluate(() => document.getElementById('message').style.display === 'block'
    ? document.getElementById('message').textContent : '');
}

// The text of the page's message once it shows, '' if it does not within `timeout`.
export async function shownMessage(page, timeout) {
  return page.waitForFunction(() => {
    const m = document.getElementById('message');
    return m.style.display === 'block' && m.textContent;
  }, null, { timeout }).then((h) => h.jsonValue(), () => '');
}
