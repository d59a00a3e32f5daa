// The error toast of a failed request: its words, and for support a reference that can
// be copied; staff with diagnostics on can also unfold the code and detail.
import { useEffect, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { toast } from 'sonner';
import { localStore } from '../storage/safeStorage';
import { StorageKey } from '../storage/storageKeys';
import { apiErrorText, type ApiErrorText } from './errors';

/** The copy control's mark, drawn here: the toast sits below the kit's icon set. */
function CopyMark({ copied }: { copied: boolean }) {
  return (
    <svg width="1em" height="1em" viewBox="0 0 24 24" fill="none" stroke="currentColor" strokeWidth={2} aria-hidden focusable={false}>
      <path d={copied ? 'M5 12.5l4.5 4.5L19 7.5' : 'M9 9h10v10H9zM5 15V5h10'} strokeLinecap="round" strokeLinejoin="round" />
    </svg>
  );
}

const diagnosticsOn = () => localStore.get(StorageKey.staffDiagnostics) === '1';

/** Whether staff error details are on; follows changes made in other tabs. */
export function useStaffDiagnostics(): boolean {
  const [on, setOn] = useState(diagnosticsOn);
  useEffect(() => {
    const update = (e: StorageEvent) => {
      if (e.key === null || e.key === StorageKey.staffDiagnostics) setOn(diagnosticsOn());
    };
    window.addEventListener('storage', update);
    return () => window.removeEventListener('storage', update);
  }, []);
  return on;
}

export function ErrorToastBody({ result }: { result: ApiErrorText }) {
  const { t } = useTranslation('common');
  const staff = useStaffDiagnostics();
  const [copied, setCopied] = useState(false);
  const [open, setOpen] = useState(false);
  useEffect(() => {
    if (!copied) return;
    const timer = setTimeout(() => setCopied(false), 2000);
    return () => clearTimeout(timer);
  }, [copied]);
  const copy = async () => {
    try {
      await navigator.clipboard.writeText(result.ref ?? '');
      setCopied(true);
    } catch {
      setCopied(false);
    }
  };
  return (
    <div className="flex flex-col gap-1 text-xs">
      {result.ref && (
        <div className="flex items-center gap-2">
          <span className="text-fg-secondary">{t('apiError.ref', 'Ref')}</span>
          <code className="font-mono">{result.ref}</code>
          <button
            type="button"
            className="rounded-3 px-1 hover:bg-pill"
            aria-label={t('apiError.copyRef', 'Copy reference')}
            onClick={copy}
          >
            <CopyMark copied={copied} />
          </button>
        </div>
      )}
      {staff && (
        <>
          <button type="button" className="self-start underline" aria-expanded={open} onClick={() => setOpen(!open)}>
            {open ? t('apiError.hideDetails', 'Hide details') : t('apiError.details', 'Details')}
          </button>
          {open && (
            <pre className="max-h-40 overflow-auto whitespace-pre-wrap rounded-8 bg-pill p-2 font-mono">
              {`code: ${result.code ?? ''}\nref: ${result.ref ?? ''}\n${result.detail ?? ''}`}
            </pre>
          )}
        </>
      )}
    </div>
  );
}

/** Shows a failed request as an error toast and gives the words used. */
export function showApiErrorToast(error: unknown, fallback?: string): ApiErrorText {
  const result = apiErrorText(error, fallback);
  const extra = result.ref || result.code || result.detail;
  toast.error(result.text, extra ? { description: <ErrorToastBody result={result} /> } : undefined);
  return result;
}
