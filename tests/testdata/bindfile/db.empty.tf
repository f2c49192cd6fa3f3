resource "zarvok_dns_zone" "empty-test" {
  name   = "empty-test"
  zone   = "empty.test."
  public = true
}

#  Serial  Refresh  Retry  Expire  Negative Cache TTL
resource "zarvok_dns_recordset" "empty-test-SOA" {
  zone_id = zarvok_dns_zone.empty-test.id
  name    = "empty.test."
  type    = "SOA"
  ttl     = "86400"
  data    = ["localhost. root.localhost. 1 604800 86400 2419200 86400"]
}

resource "zarvok_dns_recordset" "empty-test-NS" {
  zone_id = zarvok_dns_zone.empty-test.id
  name    = "empty.test."
  type    = "NS"
  ttl     = "86400"
  data    = ["localhost."]
}
