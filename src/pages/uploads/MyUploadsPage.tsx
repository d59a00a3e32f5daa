// Settings > My uploads: the files the user uploaded for their games, the storage they
// use, and deleting them (games that already use a file keep their own copy).
import { useInfiniteQuery, useQueryClient } from '@tanstack/react-query';
import { useState } from 'react';
import { useTranslation } from 'react-i18next';
import { toast } from 'sonner';
import { useAuth } from '../../auth/AuthProvider';
import { Button } from '../../components/kit/Button';
import { Modal } from '../../components/kit/overlay/Modal';
import { AssetUploadError, deleteAsset, listAssets, type UploadedAsset } from '../../lib/uploads/assetUpload';
import { useLocaleNavigate } from '../../lib/i18n/useLocaleNavigate';
import { PageTitle } from '../../components/pageFrame';
import { DEFAULT_LIMIT_BYTES, formatBytes, nextOffset, PAGE_SIZE, usedPercent } from './uploadsFormat';
import {
  ArchiveIcon,
  BoxIcon,
  CubeIcon,
  FileIcon,
  FilmIcon,
  ImageIcon,
  SoundIcon,
  TypeIcon,
  type IconType,
} from '../../components/kit/icons';

const KIND_ICON: Record<string, IconType> = {
  image: ImageIcon,
  '3d': CubeIcon,
  audio: SoundIcon,
  video: FilmIcon,
  font: TypeIcon,
  data: FileIcon,
  archive: ArchiveIcon,
};

function KindIcon({ kind }: { kind: string }) {
  const Icon = KIND_ICON[kind] ?? BoxIcon;
  return <Icon className="shrink-0 text-fg-secondary" />;
}

export default function MyUploadsPage() {
  const { t, i18n } = useTranslation('settings');
  const { api } = useAuth();
  const client = useQueryClient();
  const navigate = useLocaleNavigate();
  const [confirm, setConfirm] = useState<UploadedAsset | null>(null);
  const [deleting, setDeleting] = useState(false);
  const query = useInfiniteQuery({
    queryKey: ['my-uploads'],
    initialPageParam: 0,
    queryFn: ({ pageParam }) => listAssets(api, { status: 'stored', limit: PAGE_SIZE, offset: pageParam }),
    getNextPageParam: (_last, pages) => nextOffset(pages),
  });
  const pages = query.data?.pages ?? [];
  const files = pages.flatMap((p) => p.results);
  const first = pages[0];
  const count = pages.at(-1)?.count ?? 0;
  const used = first?.usage?.used_bytes ?? 0;
  const limit = first?.usage?.limit_bytes || DEFAULT_LIMIT_BYTES;
  const percent = usedPercent(used, limit);
  const full = percent >= 95;

  const remove = async (asset: UploadedAsset) => {
    setDeleting(true);
    try {
      await deleteAsset(api, asset.id);
      toast.success(t('uploads.deleted', { name: asset.filename }));
      setConfirm(null);
      await client.invalidateQueries({ queryKey: ['my-uploads'] });
    } catch (error) {
      toast.error(error instanceof AssetUploadError && error.code === 'asset_in_use' ? t('uploads.inUse') : t('uploads.deleteFailed'));
    } finally {
      setDeleting(false);
    }
  };
  const date = (iso: string) => new Date(iso).toLocaleDateString(i18n.language, { year: 'numeric', month: 'short', day: 'numeric' });

  return (
    <div className="flex flex-col gap-6" data-testid="my-uploads">
      <PageTitle title={t('uploads.title')} />
      <header>
        <h1 className="text-2xl font-semibold">{t('uploads.title')}</h1>
        <p className="text-sm text-muted-foreground">{t('uploads.subtitle')}</p>
      </header>
      <section className="rounded-xl border border-border p-4" aria-label={t('uploads.storage')}>
        <h2 className="font-semibold">{t('uploads.storage')}</h2>
        <p className="text-sm" data-testid="uploads-usage">
          {t('uploads.usedOf', { used: formatBytes(used), limit: formatBytes(limit) })}
        </p>
        <div
          className="mt-2 h-2 rounded-full bg-pill"
          role="meter"
          aria-valuemin={0}
          aria-valuemax={100}
          aria-valuenow={Math.round(percent)}
          aria-label={t('uploads.storage')}
        >
          <div className={`h-2 rounded-full ${full ? 'bg-failed' : 'bg-fg'}`} style={{ width: `${percent}%` }} />
        </div>
        <p className="mt-2 text-xs text-muted-foreground">{full ? t('uploads.almostFull') : t('uploads.makeRoom')}</p>
      </section>
      <section className="rounded-xl border border-border p-4" aria-label={t('uploads.files', { count })}>
        <h2 className="font-semibold">{t('uploads.files', { count })}</h2>
        {query.isError && (
          <p className="text-sm text-failed" role="alert">
            {t('uploads.loadFailed')}
          </p>
        )}
        {query.isSuccess && files.length === 0 && (
          <div className="py-6 text-center">
            <p className="font-medium">{t('uploads.emptyTitle')}</p>
            <p className="text-sm text-muted-foreground">{t('uploads.emptyBody')}</p>
            <Button variant="primary" size="sm" className="mt-3" onClick={() => void navigate('/home')}>
              {t('uploads.startGame')}
            </Button>
          </div>
        )}
        <ul className="divide-y divide-border">
          {files.map((a) => (
            <li key={a.id} className="flex items-center gap-3 py-2" data-testid="upload-row">
              <KindIcon kind={a.asset_kind} />
              <div className="min-w-0 flex-1">
                <div className="truncate text-sm">{a.filename}</div>
                <div className="text-xs text-muted-foreground">
                  {formatBytes(a.size)} · {date(a.created_at)}
                  {a.scan_status !== 'clean' && <span className="ml-2">{t('uploads.checking')}</span>}
                </div>
              </div>
              <Button variant="ghost" size="sm" onClick={() => setConfirm(a)} aria-label={t('uploads.delete', { name: a.filename })}>
                {t('uploads.deleteShort')}
              </Button>
            </li>
          ))}
        </ul>
        {query.hasNextPage && (
          <Button variant="ghost" size="sm" className="mt-2" loading={query.isFetchingNextPage} onClick={() => void query.fetchNextPage()}>
            {t('uploads.showMore', { count: count - files.length })}
          </Button>
        )}
      </section>
      <p className="text-xs text-muted-foreground">{t('uploads.foot')}</p>
      <Modal
        open={confirm !== null}
        onClose={() => !deleting && setConfirm(null)}
        role="alertdialog"
        locked={deleting}
        size="sm"
        title={confirm ? t('uploads.confirmTitle', { name: confirm.filename }) : ''}
        footer={
          <div className="flex justify-end gap-2">
            <Button variant="ghost" size="sm" disabled={deleting} onClick={() => setConfirm(null)}>
              {t('uploads.cancel')}
            </Button>
            <Button variant="danger" size="sm" loading={deleting} onClick={() => confirm && void remove(confirm)}>
              {t('uploads.deleteShort')}
            </Button>
          </div>
        }
      >
        <p className="text-sm">{t('uploads.confirmBody')}</p>
      </Modal>
    </div>
  );
}
