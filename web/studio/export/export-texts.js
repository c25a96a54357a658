// What the export dialog says: the progress display of one native progress report, and the
// status and summary of each way an export can end. Pure functions, no page access.

import { mixedText } from '../../shared/mixed-text.js';

const stageTexts = {
  presentation: { start: 'Saving project and preparing presentation…', finishing: 'Verifying ZIP…', committing: 'Publishing verified ZIP…' },
  backup: { start: 'Choose where to back up the last saved version…', finishing: 'Verifying backup…', committing: 'Finishing verified backup…' },
};

const unchanged = ' Existing backups are unchanged.';

/** A byte count from a report as a finite number that is not negative (anything else is 0). */
function count(value) {
  const number = Number(value);
  return Number.isFinite(number) && number > 0 ? number : 0;
}

/** The status line while an export of `kind` ("presentation" or "backup") is being started. */
export function startText(kind) {
  return stageTexts[kind].start;
}

/**
 * How one progress report {completed, total, file, finishing, committing} of an export of
 * `kind` is shown: { max, value, status, file, cancelLocked }. The meter's maximum is the total
 * (1 when it is 0); the status is the stage while finishing or committing, else the whole
 * percentage done; once committing, the export can no longer be cancelled from the page.
 */
export function progressDisplay(report, kind) {
  const total = count(report?.total);
  const completed = count(report?.completed);
  const committing = report?.committing === true;
  const finishing = report?.finishing === true;
  let status = `${Math.floor((completed * 100) / Math.max(1, total))}%`;
  if (committing) status = stageTexts[kind].committing;
  else if (finishing) status = stageTexts[kind].finishing;
  return {
    max: total === 0 ? 1 : total,
    value: completed,
    status,
    file: typeof report?.file === 'string' ? report.file : '',
    cancelLocked: committing,
  };
}

/** True when an export ended because it was cancelled (an error named "AbortError"). */
export function isCancellation(error) {
  return error?.name === 'AbortError';
}

function messageOf(error) {
  return String(error?.message ?? error);
}

/**
 * The result view { status, summary, isError } of a presentation written as `name`.zip; the
 * summary is a mixed text, the file name (".zip" with it) isolated whole from the words after it.
 */
export function presentationDone(name) {
  return {
    status: 'Presentation complete',
    summary: mixedText`${`${name}.zip`} is ready. Extract the whole ZIP, then open its HTML in Chrome or Edge.`,
    isError: false,
  };
}

/** The result view of a presentation export that ended with `error`. */
export function presentationFailed(error) {
  const cancelled = isCancellation(error);
  return { status: cancelled ? 'Export cancelled' : 'Export did not complete', summary: messageOf(error), isError: !cancelled };
}

/** The result view of a finished backup. */
export function backupDone() {
  return {
    status: 'Backup complete',
    summary:
      'The last saved graph and all its attachments were copied and verified in a new folder. Unsaved edits are not included. Import this folder to restore it.',
    isError: false,
  };
}

/** The result view of a backup that ended with `error`; existing backups are always untouched. */
export function backupFailed(error) {
  const cancelled = isCancellation(error);
  return { status: cancelled ? 'Backup cancelled' : 'Backup did not complete', summary: `${messageOf(error)}${unchanged}`, isError: !cancelled };
}
